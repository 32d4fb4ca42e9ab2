#include "batch/value_targets_learning.h"

#include "batch/per_file_targets.h"
#include "batch/value_check.h"

void learnValueTargets(const BatchJob &job, BatchState &s, ExifToolSession &exiftool)
{
    // One "-v3" command for every value; where it was typed is not told here.
    const QStringList values = batchValueArguments(job, s);
    if (values.isEmpty())
        return;
    const std::optional<QList<QStringList>> tags = learnTagsOf(values, exiftool);
    if (!tags)
        return;
    for (qsizetype i = 0; i < values.size(); ++i)
        s.valueTargets << ValueTarget{values.at(i), QString(), tags->value(i)};
}
