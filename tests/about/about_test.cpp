// The about window, its information text and the release history.
#include "about/about_text.h"
#include "about/release_history.h"
#include "about/win_splash.h"
#include "app/app.h"
#include "platform/appearance.h"
#include "platform/url_opener.h"
#include "app/product_page.h"
#include "test_support.h"

#include <QDate>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Splits on carriage returns and removes the empty piece after the final one, so "a\rb\r" gives
// {"a", "b"}; if the text does not end with a carriage return, that expectation fails and the real
// last line is dropped.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(QChar(13));
    EXPECT_EQ(lines.takeLast(), "") << "every line ends with a carriage return";
    return lines;
}

TEST(AboutText, LinesNameTheSystemAndTheToolsFound)
{
    const QString text = composeAboutText({"Debian 12 (linux 6.1)", "/usr/bin/exiftool", "", "", "", ""});
    // Line feeds are never used; the two trailing carriage returns mean the last line is empty,
    // which is checked again below.
    EXPECT_FALSE(text.contains(QChar(10)));
    EXPECT_TRUE(text.endsWith(QString(QChar(13)) + QChar(13)));
    const QStringList lines = linesOf(text);
    EXPECT_EQ(lines.at(0), "Linux version : Debian 12 (linux 6.1)");
    EXPECT_EQ(lines.at(1), "");
    EXPECT_EQ(lines.at(2), "exiftool : /usr/bin/exiftool");
    EXPECT_EQ(lines.at(3), "dcraw : ");
    EXPECT_EQ(lines.at(4), "ffmpeg : ");
    EXPECT_EQ(lines.at(5), "");
    EXPECT_TRUE(lines.at(6).startsWith("setfile : "));
    EXPECT_TRUE(lines.at(7).startsWith("getfileinfo : "));
    EXPECT_TRUE(lines.at(8).startsWith("** "));
    EXPECT_EQ(lines.at(9), "");
    EXPECT_EQ(lines.at(10), "v11.2");
    // The red run ends with the note on line 9, before its line end.
    EXPECT_EQ(aboutRedRunLength(text), text.indexOf(lines.at(9 - 1)) + lines.at(8).size());

    // The separator is a run of 27 dashes. The line just before it is the last line of the release
    // history, so this also checks that the history comes before the separator.
    const int separator = int(lines.indexOf("---------------------------"));
    ASSERT_GT(separator, 0);
    EXPECT_EQ(lines.at(separator - 1), "Initial release.");
    // The separator and six more lines close the text: the warranty sentence is the third after
    // it, and the sixth is the empty line.
    EXPECT_EQ(lines.size(), separator + 7);
    EXPECT_EQ(lines.at(separator + 3),
              "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY. Use at your own risk.");
    EXPECT_EQ(lines.last(), "");

    // A dcraw path holding "simple" in lower or upper case gets " (via libraw)" added. The plain
    // path checked after the loop is shown as given.
    for (const char *tool : {"/usr/bin/simple_dcraw", "/opt/SIMPLE/raw"}) {
        const QStringList l = linesOf(composeAboutText({"x", "e", tool, "f", "", ""}));
        EXPECT_EQ(l.at(3), QString("dcraw : ") + tool + " (via libraw)");
        EXPECT_EQ(l.at(4), "ffmpeg : f");
    }
    EXPECT_EQ(linesOf(composeAboutText({"x", "e", "/usr/bin/dcraw", "", "", ""})).at(3), "dcraw : /usr/bin/dcraw");

    // A tool in a folder named Install ends the red run right after that word.
    const QString early = composeAboutText({"x", "/opt/Installed/exiftool", "", "", "", ""});
    // 7 is the length of "Install", so the run stops inside "Installed", just before its "ed".
    EXPECT_EQ(aboutRedRunLength(early), early.indexOf("Install") + 7);
}

TEST(ReleaseHistory, KeepsItsLabelsDatesAndLayout)
{
    const QString history = releaseHistory();
    EXPECT_FALSE(history.contains(QChar(10)));
    const QStringList lines = linesOf(history);
    EXPECT_EQ(lines.first(), "v11.2");
    EXPECT_EQ(lines.last(), "Initial release.");

    // A label is v plus two or three numbers. The next line must be one of three date forms:
    // "(13-Oct-2025)", "(15 Apr 2016)" or "(01 September 2025)", or "(Does not exist)".
    const QRegularExpression label("^v\\d+\\.\\d+(\\.\\d+)?$");
    const QRegularExpression date("^\\((\\d\\d-[A-Z][a-z]{2}-\\d{4}|\\d\\d [A-Z][a-z]+ \\d{4}|Does not exist)\\)$");
    QStringList labels;
    for (int i = 0; i < lines.size(); ++i)
        if (label.match(lines.at(i)).hasMatch()) {
            labels << lines.at(i);
            // value() gives an empty string past the end, so a label on the last line fails this
            // match instead of reading out of range.
            EXPECT_TRUE(date.match(lines.value(i + 1)).hasMatch()) << lines.value(i + 1).toStdString();
        }
    // 91 labels in all. The last five are the oldest, down to v1.0.0, and v10.0 must not appear
    // anywhere.
    EXPECT_EQ(labels.size(), 91);
    EXPECT_EQ(labels.mid(86), (QStringList{"v1.4", "v1.0.3", "v1.0.2", "v1.0.1", "v1.0.0"}));
    EXPECT_FALSE(labels.contains("v10.0"));

    // The quoted blocks and lines, as they stand.
    const QString text = QStringList(lines).join('\n');
    // The lines were joined with line feeds above, so these blocks can be written with \n. Each
    // must appear verbatim, including its runs of empty lines.
    for (const char *quoted : {
             "v11.2\n(13-Oct-2025)\n\n- Fixed: Choosing the 'About...'-window would crash the Tarvelin.\n\nv11.1",
             "v10.9\n(01 September 2025)\nChange:\n   - Converted 'EXIF Date field to use' to a combobox.\n",
             "v9.5\n(Does not exist)\nv9.4\n",
             "v4.1\n(15 Apr 2016)\nURLs have been updated because this application now has its own webpage.\n\n\nv4.0\n(15 Apr 2016)\n",
             "\n      %Y = will look for a 4 digit year. If a 2 or 3 digit year is found, 2000 is added.\n",
             "\n* Subject <- Keywords\n",
             "\n> Bugfix: A file path containing an apostrophe would break the processing.\n",
             "\n\nv1.0.0\n(20 Sep 2007)\n\nInitial release."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(quoted))) << quoted;
    }
    // Eras of empty lines: one after the date in the newest blocks, none from v10.9 to v3.3.
    EXPECT_TRUE(text.contains("v11.0\n(15-Sep-2025)\n\n- "));
    // No empty line after the date in this era, unlike v11.0 above and v3.2 below.
    EXPECT_TRUE(text.contains("v5.0\n(16 Feb 2019)\nUpdate:"));
    EXPECT_TRUE(text.contains("v3.2\n(14 Feb 2015)\n\nChanges:"));
}

TEST(AboutWindow, CaptionLinkAndColoursInBothAppearances)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        // Resetting at the start of each pass keeps state from the light pass out of the dark one.
        testsupport::resetApplication();
        setDarkAppearanceForTesting(dark);
        // With a path set, an "exiftool : /usr" line exists for the colour check below.
        app().pathToExiftool = "/usr/bin/exiftool";
        winSplash about;
        const QString year = QString::number(QDate::currentDate().year());
        // The caption has four lines: the name with the version first, and the year range from
        // 2007 to the current year third.
        const QStringList caption = about.StaticText1()->text().split('\n');
        ASSERT_EQ(caption.size(), 4);
        EXPECT_EQ(caption.at(0), "Tarvelin v" + App::Version());
        EXPECT_TRUE(caption.at(2).contains("2007-" + year));
        // The link is pure blue in the light appearance and a lighter blue in the dark one.
        EXPECT_EQ(about.StaticText2()->palette().color(QPalette::WindowText),
                  dark ? QColor(0x00, 0xB2, 0xEE) : QColor(0x00, 0x00, 0xFF));

        QTextDocument *doc = about.EditField1()->document();
        // Finds the block holding the position and walks its fragments for the one that contains
        // it. If none does, an invalid QColor comes back, which matches none of the expected
        // colours.
        auto colourAt = [&](int position) {
            const QTextBlock block = doc->findBlock(position);
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().contains(position))
                    return it.fragment().charFormat().foreground().color();
            return QColor();
        };
        const QString shown = about.EditField1()->toPlainText();
        EXPECT_TRUE(shown.startsWith("Linux version : "));
        EXPECT_EQ(colourAt(0), QColor(0xF0, 0x40, 0x40));
        EXPECT_EQ(colourAt(shown.indexOf("exiftool : /usr")), QColor(0xF0, 0x40, 0x40));
        // The history is grey in the dark appearance. In the light one it only has to be outside
        // the red run.
        const int history = int(shown.indexOf("v11.2"));
        if (dark)
            EXPECT_EQ(colourAt(history), QColor(0xAA, 0xAA, 0xAA));
        else
            EXPECT_NE(colourAt(history), QColor(0xF0, 0x40, 0x40));

        // The link opens the web page and leaves the window open.
        about.show();
        // Clearing the log first means only the URL opened by the click is compared.
        urlsOpened().clear();
        QTest::mouseClick(about.StaticText2(), Qt::LeftButton);
        EXPECT_EQ(urlsOpened(), QList<QUrl>{productPage()});
        EXPECT_TRUE(about.isVisible());
        // Neither Escape nor Return may close the window.
        QTest::keyClick(&about, Qt::Key_Escape);
        QTest::keyClick(&about, Qt::Key_Return);
        EXPECT_TRUE(about.isVisible()) << "no default or cancel button";
    }
    // nullopt drops the forced appearance so later tests use the default one.
    setDarkAppearanceForTesting(std::nullopt);
}

TEST(AboutWindow, EveryOpeningReadsTheToolPathsAnew)
{
    testsupport::resetApplication();
    app().pathToffmpeg = "/old/ffmpeg";
    {
        winSplash about;
        // The shown text has line feeds where the composed text has carriage returns. The inner
        // scope destroys the first window before the path changes.
        EXPECT_TRUE(about.EditField1()->toPlainText().contains("ffmpeg : /old/ffmpeg\n"));
    }
    app().pathToffmpeg = "/new/ffmpeg";
    winSplash again;
    EXPECT_TRUE(again.EditField1()->toPlainText().contains("ffmpeg : /new/ffmpeg\n"));
}

} // namespace
