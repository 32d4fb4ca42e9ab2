#include "platform/tool_memory.h"

#include <QRegularExpression>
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

bool diedAtMemoryBound(qint64 bound, const QString &output)
{
    // Perl ("Out of memory!", "Out of memory during request for ..."), dcraw ("Out of memory
    // in ..."), the C library's ENOMEM as ffmpeg and others print it, and a C++ tool's end.
    static const QRegularExpression said(
        QStringLiteral("^Out of memory\\b|: Out of memory in |Cannot allocate memory|std::bad_alloc"),
        QRegularExpression::MultilineOption);
    return bound > 0 && said.match(output).hasMatch();
}
