#pragma once
// Lookup of a localized text by key. Translations are JSON objects {"App.ltAbout": "..."}
// in the resources under :/translations/<language>.json; the built-in English text is
// returned wherever a key has no translation.

#include <QString>

// Returns the translation of `key` for `language` (empty: the user's language), or
// `english` where there is none.
QString GetLocalizedString(const QString &key, const QString &english, const QString &language);
