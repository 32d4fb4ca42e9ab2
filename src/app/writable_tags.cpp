#include "app/writable_tags.h"

#include "app/app_texts.h"
#include "platform/process_runner.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kWritableTagsRunMs = 120'000;
int s_timeLimitForTesting = 0;

const QRegularExpression &groupHeading()
{
    static const QRegularExpression heading(QStringLiteral("^groups in family \\d+:"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    return heading;
}

QStringList words(const QString &text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text.toLower().split(whiteSpace, Qt::SkipEmptyParts);
}

} // namespace

QStringList exifToolListArguments()
{
    return {QStringLiteral("-listw"), QStringLiteral("-listg0"), QStringLiteral("-listg1"),
            QStringLiteral("-listg2")};
}

std::optional<QStringList> parseWritableTags(const QString &output)
{
    const qsizetype groups = output.indexOf(groupHeading());
    const QString text = (groups >= 0 ? output.left(groups) : output).trimmed().toLower();
    QStringList tags = words(text);
    if (tags.size() < 2 || !text.startsWith(QLatin1String("writable")))
        return std::nullopt;
    if (tags.first().startsWith(QLatin1String("writable")))
        tags.removeFirst();
    if (!tags.isEmpty() && tags.first().startsWith(QLatin1String("tags:")))
        tags.removeFirst();
    std::sort(tags.begin(), tags.end());
    return tags;
}

QStringList parseTagGroups(const QString &output)
{
    // Each heading is followed by indented lines of names; a line that is not indented ends
    // the list (another heading, such as the writable tags').
    QStringList groups;
    bool inGroups = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (groupHeading().match(line).hasMatch())
            inGroups = true;
        else if (!line.isEmpty() && !line.front().isSpace())
            inGroups = false;
        else if (inGroups)
            groups += words(line);
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

int writableTagsTimeLimitMs() { return s_timeLimitForTesting > 0 ? s_timeLimitForTesting : kWritableTagsRunMs; }

void setWritableTagsTimeLimitForTesting(int ms) { s_timeLimitForTesting = ms; }

QString writableTagsFailureText(const ProcessResult &result, int timeLimitMs)
{
    if (result.timedOut)
        return AppTexts::ltMsgExiftoolSlow().arg(QString::number(timeLimitMs / 1000.0));
    if (result.outputOverLimit)
        return AppTexts::ltMsgExiftoolFlood().arg(QString::number(kDefaultOutputLimit >> 20));
    return AppTexts::ltMsgExiftool2();
}
