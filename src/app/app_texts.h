#pragma once
// The localized texts: one class-level function per text, named like its key ("App." + the
// name). The application object derives from this class, so a text is App::ltX wherever the
// application object is known; a file that needs nothing of it but texts includes this header
// alone and names the same function AppTexts::ltX.

#include <QString>

class AppTexts {
public:
#define LT_TEXT(name, english) static QString name(const QString &language = QString());
#include "app/text_catalogue.def"
#undef LT_TEXT
};
