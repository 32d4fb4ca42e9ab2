/*
 * Checks localized text and the about window. Each App::lt function takes a language code and
 * reads its text from a JSON table in the :/translations resources. When the table or its key is
 * absent, it falls back to the English text. The catalogue test builds that English from
 * text_catalogue.def and requires every table to use its keys and keep its placeholders.
 */
#include "app/app.h"
#include "app/localized_text.h"
#include "app/menu_bar.h"
#include "about/win_splash.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LocalizedText, TranslationsComeFromTheResourcesWithEnglishWhereMissing)
{
    testsupport::resetApplication(); // the application's resources are registered with it
    EXPECT_EQ(App::ltCancel(QStringLiteral("de")), QStringLiteral("Abbrechen"));
    // The translated wording may move %v, but it must keep exactly one.
    EXPECT_EQ(App::ltNewVersion(QStringLiteral("de")).count(QStringLiteral("%v")), 1);
    EXPECT_EQ(App::ltKeyword(QStringLiteral("de")), QStringLiteral("Keyword")); // no translation
    EXPECT_EQ(App::ltCancel(QStringLiteral("xx")), QStringLiteral("Cancel"));   // no such table
}

TEST(LocalizedText, EveryTranslationTableMatchesTheCatalogue)
{
    testsupport::resetApplication();
    QHash<QString, QString> english;
// Each LT_TEXT entry of the catalogue becomes one map entry keyed "App.<name>", the form the
// tables use as keys.
#define LT_TEXT(name, text) english.insert(QStringLiteral("App." #name), QString::fromUtf8(text));
#include "app/text_catalogue.def"
#undef LT_TEXT
    // Every file under :/translations is a table; the assertion below keeps the check from passing
    // over no tables at all.
    const QStringList tables = QDir(QStringLiteral(":/translations")).entryList();
    ASSERT_FALSE(tables.isEmpty());
    for (const QString &table : tables) {
        QFile file(QStringLiteral(":/translations/") + table);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        ASSERT_FALSE(object.isEmpty()) << table.toStdString();
        for (auto it = object.begin(); it != object.end(); ++it) {
            SCOPED_TRACE((table + QLatin1Char(' ') + it.key()).toStdString());
            // A misspelt key would be ignored silently; a lost placeholder or line break
            // would spoil the text its caller composes.
            ASSERT_TRUE(english.contains(it.key()));
            const QString translated = it.value().toString(), original = english.value(it.key());
            // Each mark must occur as often in the translation as in the English; a text with two
            // %1 needs two in every table.
            for (const char *mark : {"%v", "%1", "%2", "%3", "\n"})
                EXPECT_EQ(translated.count(QString::fromLatin1(mark)), original.count(QString::fromLatin1(mark)));
        }
    }
}

TEST(AboutWindow, ClosesWithItsButtonOrABackgroundClick)
{
    testsupport::resetApplication();
    winSplash about;
    about.show();
    // Clicks five pixels above the window's bottom edge, on the background, which closes the
    // window as the button does.
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(10, about.height() - 5)); // background below the icon
    EXPECT_FALSE(about.isVisible());
    about.show();
    about.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    EXPECT_FALSE(about.isVisible());
}

} // namespace
