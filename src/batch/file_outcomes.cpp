#include "batch/file_outcomes.h"

#include "app/app.h"

#include <QDir>
#include <QSet>
#include <algorithm>

void addFileProblem(QList<FileProblem> &problems, const FileProblem &problem)
{
    for (const FileProblem &known : problems)
        if (known.index == problem.index && known.reason == problem.reason)
            return;
    problems << problem;
}

qint64 filesWithProblems(const QList<FileProblem> &problems, BatchWork work)
{
    QSet<qint64> files;
    for (const FileProblem &p : problems)
        if (p.work == work)
            files.insert(p.index);
    return files.size();
}

QString batchEndStatus(qint64 entries, bool changed, const QList<FileProblem> &problems)
{
    const qint64 notWritten = filesWithProblems(problems, BatchWork::Tags);
    QString text = App::ltProcessedEnd() + QStringLiteral(". ");
    if (changed)
        text += QString::number(entries - notWritten) + QLatin1Char(' ') + App::ltProcessedCount();
    else
        text += App::ltProcessedNone();
    const std::pair<BatchWork, QString> kinds[] = {{BatchWork::Tags, App::ltNotWrittenCount()},
                                                   {BatchWork::Rename, App::ltNotRenamedCount()},
                                                   {BatchWork::FileDates, App::ltFileDatesNotSetCount()}};
    for (const auto &[work, words] : kinds)
        if (const qint64 files = filesWithProblems(problems, work); files > 0)
            text += QLatin1Char(' ') + QString::number(files) + QLatin1Char(' ') + words;
    return text;
}

QStringList fileProblemReport(const QList<FileProblem> &problems)
{
    if (problems.isEmpty())
        return {};
    QList<FileProblem> byFile = problems;
    std::stable_sort(byFile.begin(), byFile.end(),
                     [](const FileProblem &a, const FileProblem &b) { return a.index < b.index; });
    // An empty line before each file, so a long list reads file by file.
    QStringList lines{App::ltNotWrittenHead()};
    for (qsizetype i = 0; i < byFile.size(); ++i) {
        const FileProblem &p = byFile.at(i);
        if (i == 0 || byFile.at(i - 1).index != p.index)
            lines << QString();
        lines << QDir::toNativeSeparators(p.path) + QStringLiteral(": ") + p.reason.trimmed();
    }
    return lines;
}
