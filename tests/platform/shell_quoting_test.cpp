// A command line rendered for a user to paste stands whole on one physical line: bash reads
// each word back as the value it was, and a shell without $'...' (dash as /bin/sh) runs nothing
// of a value either.
#include "platform/name_text.h"
#include "test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(ShellQuoting, EveryValueStaysOnItsLineReadsBackInBashAndRunsNothingInSh)
{
    const struct {
        const char *name;
        QString value;
    } cases[] = {
        {"line break", QStringLiteral("Hot day\nRoute: Oslo -> Bergen")},
        {"quotes beside line breaks", QStringLiteral("it's\n$(touch made) `touch made2` 'x'\n")},
        // An escaped quote inside $'...' would end dash's single-quoted string there.
        {"backslash and quote", QStringLiteral("a\\'\n;touch made;'\\")},
        {"tab, carriage return, escape, delete", QStringLiteral("a\tb\rc\x1b[31md\x7f")},
        {"control byte before hex digits", QStringLiteral("\x01" "a0\x02" "7")},
        {"only line breaks", QStringLiteral("\n\n")},
        {"safe word ending in a line feed", QStringLiteral("feed\n")},
        {"letters beyond ASCII", QStringLiteral("B\u00fccher\n'\u00fc' > made")},
        {"quote alone", QStringLiteral("a'b")},
        {"blanks and expansions", QStringLiteral("two  blanks $HOME $(touch made) > made")},
        {"empty", QString()},
    };
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString quoted = shellQuoteWord(c.value);
        EXPECT_FALSE(quoted.contains(control)) << quoted.toStdString();
        const QByteArray line = "printf '%s\\0' " + quoted.toUtf8() + " -- " + quoted.toUtf8() + '\n';

        const testsupport::ShellFeed bash = testsupport::feedToShellInEmptyFolder(QStringLiteral("bash"), line);
        ASSERT_TRUE(bash.ended);
        EXPECT_EQ(bash.output, c.value.toUtf8() + '\0' + "--" + '\0' + c.value.toUtf8() + '\0')
            << line.toStdString() << bash.errors.toStdString();
        EXPECT_EQ(bash.made, QStringList());

        const testsupport::ShellFeed sh = testsupport::feedToShellInEmptyFolder(QStringLiteral("/bin/sh"), line);
        ASSERT_TRUE(sh.ended);
        EXPECT_EQ(sh.made, QStringList()) << line.toStdString();
        // Three words there too, whatever dash makes of $'...'.
        EXPECT_EQ(sh.output.count('\0'), 3) << line.toStdString() << sh.errors.toStdString();
    }
}

} // namespace
