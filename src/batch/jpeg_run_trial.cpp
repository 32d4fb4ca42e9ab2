#include "batch/jpeg_run_trial.h"

#include "app/app_texts.h"
#include "formats/iptc_block.h"
#include "batch/file_outcomes.h"
#include "batch/iptc_text_plan.h"
#include "formats/jpeg_metadata_segments.h"
#include "formats/metadata_places.h"
#include "batch/rewrite_room.h"
#include "batch/value_limits.h"
#include "platform/background_removal.h"
#include "platform/format_files.h"
#include "platform/instance_temp.h"
#include "platform/private_temp.h"

#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <optional>

QStringList runOnCopy(QStringList runArguments, const QString &source, const QString &copy)
{
    runArguments.removeAll(QStringLiteral("-overwrite_original_in_place"));
    const qsizetype end = runArguments.lastIndexOf(QStringLiteral("--"));
    if (end < 0)
        return {};
    runArguments = runArguments.first(end);
    runArguments << QStringLiteral("-o") << copy << QStringLiteral("--") << source;
    return runArguments;
}

bool writesCopy(const QStringList &arguments)
{
    const qsizetype end = arguments.lastIndexOf(QStringLiteral("--"));
    return arguments.first(end < 0 ? arguments.size() : end).contains(QStringLiteral("-o"));
}

QString trialCopyPath(const QString &folder, const QString &suffix)
{
    // Named as the clean-up finds them, should the program end before they go, and each by an
    // id of its own: a copy's removal, which goes on off the window's thread, never meets a
    // later copy under its name.
    return folder + QStringLiteral("trv-trial-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

namespace {

JpegRunsVerdict notMeasured(const QString &why) { return {JpegRunsVerdict::Kind::NotMeasured, why}; }

bool isIptcConversion(const QStringList &run)
{
    const QStringList conversion = convertToUtf8IptcArguments();
    for (qsizetype i = 0; i + conversion.size() <= run.size(); ++i)
        if (run.mid(i, conversion.size()) == conversion)
            return true;
    return false;
}

// Room for what a conversion adds beside its values: ExifTool may bring the Photoshop
// resources around the IPTC up to date.
constexpr qint64 kConversionSlack = 64;

// The file's segments after its IPTC text is converted to UTF-8, at the largest: a byte from
// 0x80 to 0x9F may be a character beyond Latin-1 in ExifTool's Latin table (the euro sign
// takes three bytes in UTF-8), any other byte beyond ASCII takes two. A conversion from a
// declared set other than ExifTool's default (`otherSet`) may turn any such byte into three
// (a dash or a currency sign). Binary datasets count as text, which only overstates them.
// None when the IPTC was not read here (`block`), or a value may outgrow what one dataset
// holds in its usual form.
std::optional<JpegSegments> afterIptcConversion(const std::optional<QByteArray> &block, JpegSegments now,
                                                bool otherSet)
{
    if (!block)
        return std::nullopt;
    for (const IptcDataset &dataset : iptcDatasets(*block)) {
        const qint64 growth = std::count_if(dataset.value.begin(), dataset.value.end(),
                                            [](char c) { return quint8(c) >= 0x80; })
            + std::count_if(dataset.value.begin(), dataset.value.end(),
                            [otherSet](char c) { return quint8(c) >= 0x80 && (otherSet || quint8(c) <= 0x9f); });
        if (dataset.cut || dataset.value.size() + growth > kIptcValueBytes)
            return std::nullopt;
        now.iptcBytes += growth;
    }
    now.iptcBytes += kConversionSlack;
    return now;
}

// Whether the quick bound settles the runs without a copy: a tag run alone, or a conversion of
// the file's IPTC followed by its tag run, bounded on the file as the conversion leaves it.
bool quickBoundSettles(const std::optional<QByteArray> &jpegIptc, const JpegSegments &now,
                       const QList<QStringList> &runs)
{
    if (runs.size() == 1)
        return quickBoundKeepsBlocksWhole(now, runs.first());
    if (runs.size() != 2 || !isIptcConversion(runs.first()))
        return false;
    const std::optional<JpegSegments> converted
        = afterIptcConversion(jpegIptc, now, runs.first().contains(QStringLiteral("-charset")));
    return converted && quickBoundKeepsBlocksWhole(*converted, runs.last());
}

// Why a copy could not be written. EXIF that needs a second segment fails the copy as it
// would fail the file: the file is too large. Otherwise, when the folder has no room for the
// copy as it may be written, the system says why; failing that, ExifTool's own words do.
JpegRunsVerdict copyFailure(const QString &output, const QString &folder, const QString &source,
                            const QStringList &run)
{
    if (saysExifTooLarge(output))
        return {JpegRunsVerdict::Kind::TooLarge, {}};
    const QString lack = lackOfRoom(folder, rewrittenSizeAtMost(QFileInfo(source).size(), run));
    if (!lack.isEmpty())
        return notMeasured(AppTexts::ltErrorMeasureNoRoom().arg(folder, lack));
    return notMeasured(AppTexts::ltErrorMeasureCopy().arg(output.trimmed()));
}

} // namespace

bool saysExifTooLarge(const QString &output) { return output.contains(QLatin1String("EXIF is too large for JPEG")); }

JpegRunsVerdict runsOnCopiesKeepBlocksWhole(const QString &path, const JpegSegments &before,
                                            const QList<QStringList> &runs, const CopyWriter &writeCopy)
{
    if (runs.isEmpty())
        return {};
    QString whyNoFolder;
    const QString folder = instanceTempFolder(nullptr, &whyNoFolder);
    if (folder.isEmpty())
        return notMeasured(AppTexts::ltErrorMeasureNoFolder().arg(whyNoFolder));
    JpegRunsVerdict verdict;
    QStringList copies;
    QString source = path;
    bool writesXmp = false;
    for (const QStringList &run : runs) {
        // In this instance's own folder, which no other's clean-up enters while it runs.
        const QString copy = trialCopyPath(folder, QStringLiteral("jpg"));
        const QStringList arguments = runOnCopy(run, source, copy);
        awaitRemovalsForRoom(folder, rewrittenSizeAtMost(QFileInfo(source).size(), run));
        const ProcessResult result = arguments.isEmpty() ? ProcessResult{1, {}} : writeCopy(arguments);
        copies << copy;
        if (result.outOfMemory) {
            verdict = notMeasured(exifToolMemoryText() + result.output);
            break;
        }
        if (result.exitCode != 0) {
            verdict = copyFailure(result.output, folder, source, run);
            break;
        }
        writesXmp = writesXmp || jpegBlockBytes(run).xmp > 0;
        source = copy;
    }
    if (verdict.kind == JpegRunsVerdict::Kind::Fits) {
        const std::optional<JpegSegments> after = readJpegSegments(copies.last());
        if (!after)
            verdict = notMeasured(AppTexts::ltErrorMeasureUnread());
        else if (!segmentCountsKeepBlocksWhole(before, *after, writesXmp))
            verdict = {JpegRunsVerdict::Kind::TooLarge, {}};
    }
    for (const QString &copy : std::as_const(copies))
        removeInBackground(copy);
    return verdict;
}

JpegRunsVerdict judgeJpegRuns(const QString &path, const FileMetadataPlaces &places, const QList<QStringList> &runs,
                              const CopyWriter &writeCopy)
{
    if (runs.isEmpty() || places.kind != FileKind::Jpeg
        || std::none_of(runs.begin(), runs.end(), [](const QStringList &run) { return addsTagValues(run); }))
        return {};
    const std::optional<JpegSegments> &before = places.jpegSegments;
    if (!before)
        return notMeasured(AppTexts::ltErrorMeasureSegments());
    if (quickBoundSettles(places.jpegIptc, *before, runs))
        return {};
    return runsOnCopiesKeepBlocksWhole(path, *before, runs, writeCopy);
}
