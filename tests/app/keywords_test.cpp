/*
 * Checks how keyword text is normalised. App::convertKeywords splits text at commas, semicolons,
 * colons, line breaks and the ~\~ marker that App::splitKeywords joins with. It trims each part,
 * drops empty parts and duplicates that differ only in case, then sorts the rest into one
 * comma-separated list. arrangeKeywords applies this to the window's keyword field.
 */
#include "app/app.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(Keywords, ConvertNormalisesFreeText)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},
        {" ,;:\n\r\n  ", ""},
        {"  New York  ", "New York"},
        {"zebra\nApple, mango;apple:Zebra", "Apple, mango, zebra"},
        {"a\r\nb\r\n", "a, b"},
        {"meeting 10:30", "30, meeting 10"},
        {"one~\\~two", "one, two"},
        {"Apple, mango, zebra", "Apple, mango, zebra"},
    };
    // Each input is streamed with a failure, so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(App::convertKeywords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Keywords, SplitLeavesTextWithoutTheSeparatorUntouched)
{
    EXPECT_EQ(App::splitKeywords(QStringLiteral("  a b "), QStringLiteral(",")), QStringLiteral("  a b "));
    // Parts are trimmed and empty ones dropped, so " a , ,b " keeps only a and b.
    EXPECT_EQ(App::splitKeywords(QStringLiteral(" a , ,b "), QStringLiteral(",")), QStringLiteral("a~\\~b"));
    // When no part is left, the result is a null string.
    EXPECT_EQ(App::splitKeywords(QStringLiteral(" , "), QStringLiteral(",")), QString());
}

TEST(Keywords, ArrangeRewritesTheFieldAndClearsRemoveOnlyWhenNotEmpty)
{
    testsupport::resetApplication();
    Window1 *w = Window1::instance();
    w->CheckBoxRemove()->setChecked(true);
    w->EditKeyword()->setPlainText(QStringLiteral(" ;\n "));
    app().arrangeKeywords();
    EXPECT_EQ(w->EditKeyword()->toPlainText(), QString());
    // An empty result leaves Remove checked; only the non-empty rewrite below clears it.
    EXPECT_TRUE(w->CheckBoxRemove()->isChecked());

    w->EditKeyword()->setPlainText(QStringLiteral("b\na"));
    app().arrangeKeywords();
    EXPECT_EQ(w->EditKeyword()->toPlainText(), QStringLiteral("a, b"));
    EXPECT_FALSE(w->CheckBoxRemove()->isChecked());
    testsupport::resetApplication();
}

} // namespace
