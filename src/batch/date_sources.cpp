#include "batch/date_sources.h"

#include "batch/shift_values.h"
#include "platform/process_runner.h"

#include <QRegularExpression>

QString dateFromGetfileOutput(const QString &output)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*(\\d{2})/(\\d{2})/(\\d{4}) (\\d{2}:\\d{2}:\\d{2})\\s*$"));
    const QRegularExpressionMatch m = shape.match(output);
    if (!m.hasMatch())
        return {};
    return m.captured(3) + QLatin1Char(':') + m.captured(1) + QLatin1Char(':') + m.captured(2) + QLatin1Char(' ')
        + m.captured(4);
}

void dateFromFileSystem(BatchState &s, FileDateKind kind, const QString &path, const QString &pathToGetfile)
{
    if (!pathToGetfile.isEmpty()) {
        const ProcessResult r = runProgram(
            pathToGetfile, {kind == FileDateKind::Creation ? QStringLiteral("-d") : QStringLiteral("-m"), path});
        s.dateValue = dateFromGetfileOutput(r.output);
    } else {
        const QFileInfo info(path);
        const QDateTime moment = kind == FileDateKind::Creation ? info.birthTime() : info.lastModified();
        s.dateValue = moment.isValid() ? dateValueOf(moment.toLocalTime()) : QString();
    }
    if (s.dateValue.isEmpty())
        return;
    s.subsecValue = 0;
    s.isStatic = 0;
}

void dateFromExifTag(BatchState &s, const QString &readerElement0)
{
    if (readerElement0.isEmpty() || readerElement0 == QLatin1String("0")) {
        s.dateValue.clear();
        return;
    }
    s.dateValue = QString(readerElement0).replace(QLatin1Char('-'), QLatin1Char(':'));
    s.subsecValue = 0;
    s.isStatic = 0;
}
