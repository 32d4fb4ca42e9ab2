// Defines one lookup function per catalogue text; the key is "App." + the function's name.
#include "app/app_texts.h"
#include "app/localized_text.h"

#define LT_TEXT(name, english)                                                                     \
    QString AppTexts::name(const QString &language)                                                \
    {                                                                                              \
        return GetLocalizedString(QStringLiteral("App." #name), QStringLiteral(english), language); \
    }
#include "app/text_catalogue.def"
#undef LT_TEXT
