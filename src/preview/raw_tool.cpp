/*
 * Builds the raw tool's command lines and reads its text answers by plain substring tests. The
 * tool path's text alone picks dcraw or LibRaw, and that choice shapes the identify and extract
 * runs. A side thumbnail is taken only under a name the code itself expects, and temporary names
 * are random.
 */
#include "preview/raw_tool.h"

#include <QRegularExpression>
#include <QUuid>

RawToolMode rawToolMode(const QString &toolPath)
{
    // A plain substring test: "/opt/DCRAW/simple_dcraw" and "/usr/bin/dcraw_emu" both count as
    // dcraw.
    return toolPath.contains(QLatin1String("/dcraw"), Qt::CaseInsensitive) ? RawToolMode::Dcraw
                                                                          : RawToolMode::LibRaw;
}

QString rawToolFolder(const QString &toolPath)
{
    QStringList parts = toolPath.split(QLatin1Char('/'));
    // "/usr/bin/dcraw" gives "/usr/bin"; a bare "dcraw" splits to one part, and removing it leaves
    // an empty list, so "".
    parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

ToolCommand rawIdentifyCommand(const QString &toolPath, const QString &file)
{
    if (rawToolMode(toolPath) == RawToolMode::Dcraw)
        return {toolPath, {QStringLiteral("-i"), QStringLiteral("-v"), file}};
    return {rawToolFolder(toolPath) + QStringLiteral("/raw-identify"), {QStringLiteral("-v"), file}};
}

QString keepThumbAndRawLines(const QString &output)
{
    QStringList kept;
    // Every line-break style splits, so "\r\n" leaves no stray "\r" in a kept line.
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines)
        if (line.contains(QLatin1String("thumb"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("raw"), Qt::CaseInsensitive))
            kept.append(line);
    return kept.join(QLatin1Char('\n'));
}

ToolCommand rawExtractCommand(const QString &toolPath, const QString &file)
{
    if (rawToolMode(toolPath) == RawToolMode::Dcraw)
        return {toolPath, {QStringLiteral("-e"), QStringLiteral("-T"), QStringLiteral("-c"), file}};
    return {toolPath, {QStringLiteral("-e"), QStringLiteral("-v"), file}};
}

bool identifyShowsRawImage(const QString &answer)
{
    return answer.contains(QLatin1String("aw colors:"));
}

bool identifyShowsThumbnail(const QString &answer)
{
    // A thumbnail counts only in an answer that also shows a readable raw image.
    return identifyShowsRawImage(answer) && answer.contains(QLatin1String("thumb"));
}

bool extractionReportsError(const QString &answer)
{
    return answer.contains(QLatin1String("no such")) || answer.contains(QLatin1String("could not"));
}

QStringList sideThumbnailCandidates(const QString &file)
{
    QStringList names;
    for (const char *suffix : {".thumb.jpg", ".thumb.ppm", ".thumb.tif", ".thumb.tiff", ".thumb.png"})
        names.append(file + QLatin1String(suffix));
    return names;
}

QString reportedThumbnail(const QString &output, const QString &file)
{
    const QLatin1String marker("Writing thumbnail file");
    const qsizetype at = output.lastIndexOf(marker);
    if (at < 0)
        return QString();
    const QString reported = output.mid(at + marker.size()).trimmed();
    // The trimmed text after the last marker must equal a candidate name exactly.
    return sideThumbnailCandidates(file).contains(reported) ? reported : QString();
}

QString temporaryThumbnailPath(const QString &folder, const QString &extension)
{
    // Id128 gives the 32 digits without braces or hyphens.
    const QString digits = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return folder + QStringLiteral("trv-") + digits + extension;
}
