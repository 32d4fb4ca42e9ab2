#pragma once
// The form of tag names and assignment operators that may be handed to ExifTool. Names come
// from the user (favourite tags, the free-tag grid), so anything else is refused.

#include <QString>

// Letters, digits, "_" and "-", optionally preceded by "Group:" prefixes and followed by "#".
bool isValidTagName(const QString &name);
// One of "=", "+=", "-=".
bool isValidTagOperator(const QString &op);
