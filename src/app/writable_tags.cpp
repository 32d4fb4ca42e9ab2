/*
 * Parses the output of the single ExifTool listing run into writable tags, group names and
 * shortcuts, all split into lower-cased words by one helper. The writable-tag list is the text
 * before the first group heading. The group and shortcut lists come from listedBelow, which
 * collects the indented lines under a matching heading. The run's time limit, with a static
 * override for tests, and the failure text for a run that gave no list sit here too.
 */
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
    // Multiline, so "^" matches at each line start when the whole output is searched for the first
    // heading.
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

// The words of the indented lines below each heading that `heading` matches, up to the next
// line that is not indented (another heading), lower-cased, sorted and without repeats.
QStringList listedBelow(const QString &output, const QRegularExpression &heading)
{
    QStringList names;
    bool inList = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // A heading opens a list and any other non-empty line starting with a non-space closes it;
        // empty or indented lines add words only while a list is open, so an empty line does not
        // end a list.
        if (heading.match(line).hasMatch())
            inList = true;
        else if (!line.isEmpty() && !line.front().isSpace())
            inList = false;
        else if (inList)
            names += words(line);
    }
    // Sorted first, because std::unique removes only adjacent repeats.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

QStringList exifToolListArguments()
{
    // "-list" lists every tag, then the shortcuts, the only listing that names them.
    return {QStringLiteral("-listw"), QStringLiteral("-listg0"), QStringLiteral("-listg1"),
            QStringLiteral("-listg2"), QStringLiteral("-list")};
}

std::optional<QStringList> parseWritableTags(const QString &output)
{
    // Everything from the first group heading on is cut, so "Writable tags:\n  A B\nGroups in
    // family 0:\n  X" gives the words "writable", "tags:", "a", "b".
    const qsizetype groups = output.indexOf(groupHeading());
    const QString text = (groups >= 0 ? output.left(groups) : output).trimmed().toLower();
    QStringList tags = words(text);
    if (tags.size() < 2 || !text.startsWith(QLatin1String("writable")))
        return std::nullopt;
    // The heading words are dropped one by one, leaving "a" and "b" in that example; in "writable
    // foo" the second word stays as a tag.
    if (tags.first().startsWith(QLatin1String("writable")))
        tags.removeFirst();
    if (!tags.isEmpty() && tags.first().startsWith(QLatin1String("tags:")))
        tags.removeFirst();
    // Sorted but not freed of repeats, unlike the group and shortcut lists.
    std::sort(tags.begin(), tags.end());
    return tags;
}

QStringList parseTagGroups(const QString &output)
{
    return listedBelow(output, groupHeading());
}

QStringList parseShortcuts(const QString &output)
{
    static const QRegularExpression heading(QStringLiteral("^command-line shortcuts:"),
                                            QRegularExpression::CaseInsensitiveOption);
    return listedBelow(output, heading);
}

// A positive test value wins; zero or a negative one gives 120 seconds.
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
