#include "platform/tool_memory.h"

#include <QRegularExpression>
#include <limits>
#include <sys/resource.h>

void boundChildMemory(qint64 bytes)
{
    if (bytes <= 0)
        return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(bytes);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted)
        limit.rlim_cur = wanted;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_DATA, &limit);
}

qint64 memoryBoundInForce(qint64 bytes)
{
    qint64 bound = bytes > 0 ? bytes : 0;
    for (const int resource : {RLIMIT_DATA, RLIMIT_AS}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            continue;
        const qint64 own = qint64(qMin<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max())));
        if (bound == 0 || own < bound)
            bound = own;
    }
    return bound;
}

bool diedAtMemoryBound(qint64 bound, const QString &output)
{
    // Perl ("Out of memory!", "Out of memory during request for ..."), dcraw ("Out of memory
    // in ..."), the C library's ENOMEM as ffmpeg and others print it, and a C++ tool's end.
    static const QRegularExpression said(
        QStringLiteral("^Out of memory\\b|: Out of memory in |Cannot allocate memory|std::bad_alloc"),
        QRegularExpression::MultilineOption);
    return bound > 0 && said.match(output).hasMatch();
}
