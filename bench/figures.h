#pragma once
// What the benchmarks report beside their times: the median of a figure's rounds, and the
// machine's load, which weighs on every figure.

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The load averages over 1, 5 and 15 minutes, or "unknown".
inline QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.read(256).split(' ').mid(0, 3).join(' ');
}
