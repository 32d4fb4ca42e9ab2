#pragma once
// A tag argument of an ExifTool run, "-NAME=VALUE", "-NAME+=VALUE" or "-NAME-=VALUE", taken
// apart again where the batch judges what a finished run will write.

#include <QString>
#include <optional>

struct TagArgument {
    QString name;   // as written: group prefixes and a trailing "#" kept
    QString op;     // "=", "+=" or "-="
    QString value;
};

// Nothing for an option or a file name. A name holds no "=", so the first one ends it; a
// plus or minus sign right before it belongs to the operator.
std::optional<TagArgument> parseTagArgument(const QString &argument);
