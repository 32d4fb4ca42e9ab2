#include "app/app.h"
#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "settings/win_prefs.h"
#include "platform/test_seams.h"
#include "open_windows.h"
#include "test_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Characters handed to Qt's text shaper in this process. Whatever lays out or measures text
// (a QTextLayout, QFontMetrics, a label) shapes it first, so this counts what showing a
// message costs wherever the dialog does the work.
std::atomic<qint64> s_charactersShaped{0};
} // namespace

// Stands in front of HarfBuzz's own function (Qt calls it through the dynamic linker), counts
// and hands on.
extern "C" void hb_buffer_add_utf16(void *buffer, const uint16_t *text, int textLength, unsigned int itemOffset,
                                    int itemLength)
{
    using Shaper = void (*)(void *, const uint16_t *, int, unsigned int, int);
    static const auto next = reinterpret_cast<Shaper>(dlsym(RTLD_NEXT, "hb_buffer_add_utf16"));
    s_charactersShaped += itemLength >= 0 ? itemLength : std::max(textLength - int(itemOffset), 0);
    next(buffer, text, textLength, itemOffset, itemLength);
}

namespace {

using openwindows::once;
using openwindows::onMessage;

class MessageDialog : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }
};

// Runs `answer` on the dialog once the modal message is up.
void whenShown(std::function<void(Message *)> answer)
{
    QTimer::singleShot(0, [answer] {
        Message *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<Message *>(w); m && m->isModal() && m->isVisible())
                shown = m;
        ASSERT_NE(shown, nullptr);
        answer(shown);
    });
}

TEST_F(MessageDialog, ScriptedAnswerIsRecordedWithoutShowing)
{
    seams::scriptMessageAnswers({0});
    app().showMessage(QStringLiteral("Sure?"), QStringLiteral("C"));
    EXPECT_EQ(app().msgOK, 0);
    EXPECT_EQ(seams::messagesShown(), QStringList{QStringLiteral("Sure?")});
    EXPECT_EQ(Message::current(), nullptr);
}

TEST_F(MessageDialog, ButtonsFollowTheModeAndSetTheAnswer)
{
    // A question (mode letters ignore case) answered with the second button.
    whenShown([](Message *m) {
        EXPECT_TRUE(m->PushButton2()->isVisible());
        EXPECT_EQ(m->StaticText1()->text(), QStringLiteral("Question"));
        m->PushButton2()->click();
    });
    app().msgOK = 1;
    app().showMessage(QStringLiteral("Question"), QStringLiteral("c"));
    EXPECT_EQ(app().msgOK, 0);

    // The next plain message is a fresh dialog: second button hidden and disabled.
    whenShown([](Message *m) {
        EXPECT_FALSE(m->PushButton2()->isVisible());
        EXPECT_FALSE(m->PushButton2()->isEnabled());
        EXPECT_TRUE(m->PushButton1()->isVisible());
        m->PushButton1()->click();
    });
    app().showMessage(QStringLiteral("Note"), QString());
    EXPECT_EQ(app().msgOK, 1);
    QApplication::processEvents();
    EXPECT_EQ(Message::current(), nullptr);
}

TEST_F(MessageDialog, AQuestionIsAnsweredOnlyByItsButtons)
{
    for (const int answer : {0, 1}) {
        app().msgOK = 1 - answer;
        whenShown([answer](Message *m) {
            m->close(); // the window manager's close request
            QTest::keyClick(m, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(m->isVisible());
            (answer == 1 ? m->PushButton1() : m->PushButton2())->click();
        });
        app().showMessage(QStringLiteral("Question"), QStringLiteral("C"));
        EXPECT_EQ(app().msgOK, answer);
    }
}

// Collects Qt's warnings while it lives.
class WarningLog {
public:
    WarningLog() { s_log = &m_lines; m_previous = qInstallMessageHandler(&WarningLog::record); }
    ~WarningLog() { qInstallMessageHandler(m_previous); s_log = nullptr; }
    QStringList m_lines;

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && s_log)
            s_log->append(text);
    }
    static inline QStringList *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(MessageDialog, AMessageAskedWhileAQuestionIsOpenGetsAWindowOfItsOwn)
{
    WarningLog warnings;
    for (const int outerAnswer : {0, 1}) {
        const int innerAnswer = 1 - outerAnswer;
        bool innerAnswered = false;
        once([] { return openwindows::message(QStringLiteral("Open them all?")) != nullptr; }, [&] {
            Message *outer = openwindows::message(QStringLiteral("Open them all?"));
            // A question of its own, asked from inside the first one's loop.
            once([] { return openwindows::message(QStringLiteral("Nested?")) != nullptr; }, [&] {
                Message *inner = openwindows::message(QStringLiteral("Nested?"));
                EXPECT_NE(inner, outer);
                EXPECT_TRUE(outer->isVisible());
                EXPECT_EQ(QApplication::activeModalWidget(), inner);
                EXPECT_EQ(inner->windowHandle()->transientParent(), outer->windowHandle());
                if (const QByteArray folder = qgetenv("TARVELIN_SCREENS"); !folder.isEmpty())
                    inner->screen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/message-nested.png");
                (innerAnswer == 1 ? inner->PushButton1() : inner->PushButton2())->click();
            });
            app().showMessage(QStringLiteral("Nested?"), QStringLiteral("C"));
            EXPECT_EQ(app().msgOK, innerAnswer);
            innerAnswered = true;
            // The first question is still open, unanswered, with its own text and buttons.
            EXPECT_TRUE(outer->isVisible());
            EXPECT_EQ(outer->StaticText1()->text(), QStringLiteral("Open them all?"));
            EXPECT_TRUE(outer->PushButton2()->isVisible());
            (outerAnswer == 1 ? outer->PushButton1() : outer->PushButton2())->click();
        });
        app().showMessage(QStringLiteral("Open them all?"), QStringLiteral("C"));
        EXPECT_TRUE(innerAnswered);
        EXPECT_EQ(app().msgOK, outerAnswer);
    }
    EXPECT_TRUE(warnings.m_lines.filter(QStringLiteral("Recursive")).isEmpty()) << warnings.m_lines.join('\n').toStdString();
}

TEST_F(MessageDialog, PreferencesOpenedFromAQuestionsMenuBarLeaveTheQuestionOpen)
{
    App::bindMenuHandlers();
    WarningLog warnings;
    bool prefsSeen = false;
    once([] { return openwindows::message(QStringLiteral("Open them all?")) != nullptr; }, [&] {
        Message *question = openwindows::message(QStringLiteral("Open them all?"));
        auto *bar = question->findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr); // the question has the application's menu bar
        QAction *prefs = MenuBar1::itemIn(bar, QStringLiteral("Preferences"));
        ASSERT_NE(prefs, nullptr);
        once([] { return winPrefs::exists() && winPrefs::instance()->isVisible(); }, [&] {
            winPrefs *window = winPrefs::instance();
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            EXPECT_EQ(window->windowHandle()->transientParent(), question->windowHandle());
            // Opening it again from the question's menu bar brings it forward only.
            prefs->trigger();
            // A message the preferences window shows gets its own window too.
            once([] { return openwindows::message(QStringLiteral("From the preferences")) != nullptr; },
                 [] { openwindows::message(QStringLiteral("From the preferences"))->PushButton1()->click(); });
            app().showMessage(QStringLiteral("From the preferences"), QString());
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(question->isVisible());
            prefsSeen = true;
            window->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click(); // Cancel
        });
        prefs->trigger();
        EXPECT_TRUE(question->isVisible());
        question->PushButton2()->click();
    });
    app().msgOK = 1;
    app().showMessage(QStringLiteral("Open them all?"), QStringLiteral("C"));
    EXPECT_TRUE(prefsSeen);
    EXPECT_EQ(app().msgOK, 0);
    EXPECT_TRUE(warnings.m_lines.filter(QStringLiteral("Recursive")).isEmpty()) << warnings.m_lines.join('\n').toStdString();
}

TEST_F(MessageDialog, NoticeStaysWhileAnotherMessageIsAnswered)
{
    Message::hideFirstButton();
    app().showMessage(App::ltProcessing(), QStringLiteral("P")); // returns at once
    Message *notice = Message::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->PushButton1()->isVisible());
    EXPECT_FALSE(notice->PushButton2()->isVisible());

    // A message during the notice gets its own window with a usable button.
    whenShown([notice](Message *m) {
        EXPECT_NE(m, notice);
        EXPECT_TRUE(m->PushButton1()->isVisible());
        m->PushButton1()->click();
    });
    app().showMessage(QStringLiteral("Meanwhile"), QString());
    EXPECT_EQ(app().msgOK, 1);
    EXPECT_TRUE(notice->isVisible());

    Message::closeIfOpen();
    QApplication::processEvents();
    EXPECT_EQ(Message::current(), nullptr);
    Message::closeIfOpen(); // nothing open: nothing happens
}

TEST_F(MessageDialog, TheNoticeShowsWhichFileOfHowManyUnderItsText)
{
    Message::showNoticeProgress(QStringLiteral("1 of 2: a.jpg")); // no notice: nothing opens
    EXPECT_EQ(Message::current(), nullptr);

    Message::hideFirstButton();
    app().showMessage(App::ltProcessing(), QStringLiteral("P"));
    Message *notice = Message::current();
    ASSERT_NE(notice, nullptr);
    const QString longName = QStringLiteral("holiday_in_the_") + QString(60, QLatin1Char('m')) + QStringLiteral(".jpg");
    for (const QString &position : {QStringLiteral("1 of 12: a.jpg"), QStringLiteral("12 of 12: ") + longName}) {
        Message::showNoticeProgress(position);
        EXPECT_EQ(notice->StaticText1()->text(), App::ltProcessing() + QLatin1Char('\n') + position);
    }
    // The whole name is shown, wrapped inside the notice.
    notice->show();
    QApplication::processEvents();
    EXPECT_EQ(notice->StaticText1()->verticalScrollBar()->maximum(), 0);

    // A message answered meanwhile keeps its own text.
    whenShown([](Message *m) {
        Message::showNoticeProgress(QStringLiteral("2 of 12: b.jpg"));
        EXPECT_EQ(m->StaticText1()->text(), QStringLiteral("Meanwhile"));
        m->PushButton1()->click();
    });
    app().showMessage(QStringLiteral("Meanwhile"), QString());
    EXPECT_EQ(notice->StaticText1()->text(), App::ltProcessing() + QStringLiteral("\n2 of 12: b.jpg"));
    Message::closeIfOpen();
}

TEST_F(MessageDialog, ScrollKeysMoveALongTextWhileOkKeepsTheFocusAndReturn)
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("/photos/file %1.jpg: not written").arg(i);
    bool seen = false;
    whenShown([&](Message *m) {
        QScrollBar *bar = m->StaticText1()->verticalScrollBar();
        QPushButton *ok = m->PushButton1();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m));
        // OK has the focus, marked from the start; the text takes none.
        EXPECT_EQ(QApplication::focusWidget(), ok);
        EXPECT_TRUE(m->testAttribute(Qt::WA_KeyboardFocusChange));
        QTest::keyClick(ok, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), ok);
        const struct {
            Qt::Key key;
            std::function<bool(int)> where;
        } moves[] = {
            {Qt::Key_End, [&](int v) { return v == bar->maximum(); }},
            {Qt::Key_Home, [](int v) { return v == 0; }},
            {Qt::Key_PageDown, [&](int v) { return v == bar->pageStep(); }},
            {Qt::Key_Down, [&](int v) { return v == bar->pageStep() + bar->singleStep(); }},
            {Qt::Key_Up, [&](int v) { return v == bar->pageStep(); }},
            {Qt::Key_PageUp, [](int v) { return v == 0; }},
        };
        for (const auto &move : moves) {
            QTest::keyClick(ok, move.key);
            EXPECT_TRUE(move.where(bar->value())) << move.key << " left it at " << bar->value();
        }
        // A page is most of what shows (the bar counts pixels).
        EXPECT_GE(bar->pageStep(), m->StaticText1()->viewport()->height() / 2);
        QTest::keyClick(ok, Qt::Key_Escape);
        EXPECT_TRUE(m->isVisible());
        seen = true;
        QTest::keyClick(ok, Qt::Key_Return);
    });
    app().msgOK = 0;
    app().showMessage(lines.join(QLatin1Char('\n')), QString());
    EXPECT_TRUE(seen);
    EXPECT_EQ(app().msgOK, 1);
}

// `count` lines of 70 characters, as an end message naming the files of a batch.
QString linesOfFiles(int count, QChar lineBreak = QLatin1Char('\r'))
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("/photos/2026/holiday/IMG_%1.jpg: Permission denied (read-only)").arg(i, 6, 10, QLatin1Char('0'));
    return lines.join(lineBreak);
}

TEST_F(MessageDialog, TheWindowGrowsWithTheTextUpToMostOfTheScreenAndNothingIsCutOff)
{
    const int mostOfTheScreen = QGuiApplication::primaryScreen()->availableGeometry().height() * 3 / 4;
    const struct {
        int lines;
        bool scrolls; // the text is longer than the window may grow
    } cases[] = {{1, false}, {6, false}, {100'000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        Message *m = Message::instance();
        const QString text = linesOfFiles(c.lines);
        m->prepare(text, QString());
        m->show();
        QApplication::processEvents();
        MessageText *shown = m->StaticText1();
        // Each line on its own, every character kept.
        EXPECT_EQ(shown->text(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        const int smallest = std::max(170, m->minimumSizeHint().height());
        if (c.lines == 1)
            EXPECT_EQ(m->height(), smallest); // a short message stays small
        else
            EXPECT_GT(m->height(), smallest);
        EXPECT_LE(m->height(), std::max(smallest, mostOfTheScreen));
        // Either the whole text shows or it scrolls, to its very last row.
        QScrollBar *bar = shown->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, c.scrolls);
        shown->grab();
        EXPECT_EQ(shown->endShown(), !c.scrolls);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        shown->grab();
        EXPECT_TRUE(shown->endShown());
        Message::closeIfOpen();
    }
}

TEST_F(MessageDialog, TheTextIsDrawnInThePalettesColours)
{
    // A dark appearance: light text on a dark window, and field colours that must not show.
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
    dark.setColor(QPalette::Base, QColor(0, 0, 255));
    dark.setColor(QPalette::Text, QColor(255, 0, 0));
    Message *m = Message::instance();
    m->prepare(QString(200, QLatin1Char('W')), QString());
    m->show();
    QApplication::processEvents();
    m->setPalette(dark); // the appearance changes while the message is open
    QApplication::processEvents();
    const QImage picture = m->StaticText1()->grab().toImage();
    int light = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            ASSERT_LT(colour.blue() - colour.red(), 100) << "the field's background shows at " << x << "," << y;
            ASSERT_LT(colour.red() - colour.green(), 100) << "the field's text colour shows at " << x << "," << y;
            light += colour.lightness() > 200;
        }
    EXPECT_GT(light, 0) << "no text drawn in the window's text colour";
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(30, 30, 30));
    Message::closeIfOpen();
}

TEST_F(MessageDialog, ALongWordWrapsInsideTheWindow)
{
    const QString path = QStringLiteral("/home/user/") + QString(40, QLatin1Char('x')).repeated(6) + QStringLiteral("/photo.jpg");
    const QString text = QStringLiteral("Tarvelin could not read ") + path + QStringLiteral(" because it is gone.");
    Message *m = Message::instance();
    m->prepare(text, QString());
    m->show();
    QApplication::processEvents();
    MessageText *shown = m->StaticText1();
    // The text wraps to several rows within the window, with nothing to scroll sideways or
    // down: its end shows.
    EXPECT_LE(shown->geometry().right(), m->width());
    EXPECT_GE(shown->heightFor(shown->width(), 1000), 3 * shown->rowHeight());
    EXPECT_EQ(shown->verticalScrollBar()->maximum(), 0);
    shown->grab();
    EXPECT_TRUE(shown->endShown());
    // Drawn, no column of the view's right edge holds text: the rows end inside it.
    const QImage picture = shown->viewport()->grab().toImage();
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y)
        ASSERT_EQ(picture.pixelColor(picture.width() - 1, y), background) << "row " << y;
    if (const QByteArray folder = qgetenv("TARVELIN_SCREENS"); !folder.isEmpty())
        m->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/message-long-word.png"));
    Message::closeIfOpen();
}

// The heights answer as a plain walk over the pieces does, for piece counts around the tree's
// powers of two, with guessed heights and laid-out ones taller and shorter than their guess.
TEST(MessageLineHeights, FindAndTopAgreeWithAWalkOverThePieces)
{
    for (const qsizetype lines : {1, 2, 3, 7, 8, 9, 100}) {
        SCOPED_TRACE(lines);
        std::vector<int> heights(static_cast<size_t>(lines));
        for (qsizetype i = 0; i < lines; ++i)
            heights[size_t(i)] = 14 * (1 + int(i % 3)); // guesses of one to three rows
        LineHeights counted;
        counted.reset(heights);
        for (qsizetype i = 0; i < lines; i += 3) { // every third piece laid out
            heights[size_t(i)] = 9 + 7 * int(i % 4);
            counted.setHeight(i, heights[size_t(i)]);
        }
        qsizetype before = 0;
        for (qsizetype line = 0; line < lines; ++line) {
            ASSERT_EQ(counted.top(line), before);
            for (int y = 0; y < heights[size_t(line)]; ++y)
                ASSERT_EQ(counted.find(before + y), std::make_pair(line, y));
            before += heights[size_t(line)];
        }
        EXPECT_EQ(counted.total(), before);
        EXPECT_EQ(counted.find(before), std::make_pair(lines - 1, heights.back() - 1)); // past the end
    }
}

TEST_F(MessageDialog, EveryKindOfLineBreakStartsOneLine)
{
    MessageText shown;
    shown.resize(2000, 400);
    const int row = shown.rowHeight();
    const struct {
        const char *text;
        const char *withFeeds;
        int rows;
    } cases[] = {
        {"one\rtwo", "one\ntwo", 2},
        {"one\r\ntwo", "one\ntwo", 2},
        {"one\ntwo", "one\ntwo", 2},
        {"one\n\rtwo", "one\n\ntwo", 3},
        {"one\r\r\ntwo\r", "one\n\ntwo\n", 4},
        {"", "", 1},
    };
    for (const auto &c : cases) {
        shown.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(shown.text(), QString::fromLatin1(c.withFeeds)) << c.text;
        EXPECT_EQ(shown.heightFor(2000, 1000), c.rows * row) << c.text;
    }
    // A line far longer than any row is still shown whole, over many rows.
    shown.setText(QString(100'000, QLatin1Char('x')));
    EXPECT_GT(shown.heightFor(2000, 1'000'000), 50 * row);
}

// A message naming every file of a large batch costs no more to show than a short one: only
// the lines in view, and the last screenful for the scroll range, are ever laid out or
// measured, wherever the dialog does it, so the work does not grow with the text. End still
// reaches, and draws, the very last line.
TEST_F(MessageDialog, AHundredThousandLinesAreLaidOutNoMoreThanAThousand)
{
    struct Shown {
        qint64 shaped = -1; // characters laid out or measured until the dialog is up and drawn
        qint64 forEnd = -1; // further characters laid out to show the end
        qint64 screenful = 0; // at most the characters in view
        bool endShown = false;
        bool textShared = false; // the dialog holds the caller's text, not a copy of it
    };
    const auto show = [](const QString &text, int lineLength) {
        Shown seen;
        const qint64 before = s_charactersShaped;
        whenShown([&](Message *m) {
            MessageText *shown = m->StaticText1();
            m->grab(); // drawn as the user first sees it
            seen.shaped = s_charactersShaped - before;
            seen.screenful = qint64(shown->viewport()->height() / shown->rowHeight() + 1) * lineLength;
            seen.textShared = shown->text().constData() == text.constData();
            QTest::keyClick(m->PushButton1(), Qt::Key_End);
            shown->grab();
            seen.endShown = shown->endShown();
            seen.forEnd = s_charactersShaped - before - seen.shaped;
            m->PushButton1()->click();
        });
        app().showMessage(text, QString());
        return seen;
    };
    // Line feeds: a text whose line breaks need no making over is shown as it was handed over.
    const QString thousandLines = linesOfFiles(1'000, QLatin1Char('\n'));
    const int lineLength = int(thousandLines.indexOf(QLatin1Char('\n'))) + 1;
    const Shown thousand = show(thousandLines, lineLength);
    const Shown hundredThousand = show(linesOfFiles(100'000, QLatin1Char('\n')), lineLength);
    for (const Shown &seen : {thousand, hundredThousand}) {
        ASSERT_GT(seen.shaped, 0) << "no text was shaped: the count no longer sees Qt's shaper";
        ASSERT_GT(seen.screenful, lineLength);
        EXPECT_TRUE(seen.endShown);
        EXPECT_LE(seen.forEnd, 2 * seen.screenful);
        EXPECT_TRUE(seen.textShared);
    }
    EXPECT_LT(thousand.shaped, thousandLines.size() / 4) << "not even the short one is laid out whole";
    EXPECT_LE(hundredThousand.shaped, thousand.shaped + hundredThousand.screenful)
        << "characters laid out or measured: 1,000 lines " << thousand.shaped << ", 100,000 lines "
        << hundredThousand.shaped;
}

// The interface of `object` in the accessibility tree under `root`, or nullptr.
QAccessibleInterface *inAccessibilityTree(QAccessibleInterface *root, const QObject *object)
{
    if (!root || root->object() == object)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *found = inAccessibilityTree(root->child(i), object))
            return found;
    return nullptr;
}

TEST_F(MessageDialog, AssistiveTechnologyReadsTheTextAndWhereEachCharacterIs)
{
    // Every kind of line break: what is read is the text as shown, each line ending in a line feed.
    const QString text = QStringLiteral("Tarvelin could not read 2 file(s):\r\n/photos/a.jpg: Permission denied\r/photos/b.jpg: gone");
    const QString read = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool seen = false;
    whenShown([&](Message *m) {
        QAccessibleInterface *view = inAccessibilityTree(QAccessible::queryAccessibleInterface(m), m->StaticText1());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->text(QAccessible::Name), read);
        EXPECT_TRUE(view->state().readOnly);
        QAccessibleTextInterface *textOf = view->textInterface();
        ASSERT_NE(textOf, nullptr);
        EXPECT_EQ(textOf->characterCount(), read.size());
        EXPECT_EQ(textOf->text(0, textOf->characterCount()), read);
        // Where a character is drawn, on the screen, and back: each line below the last.
        const int second = int(read.indexOf(QStringLiteral("Permission"))), third = int(read.indexOf(QStringLiteral("/photos/b")));
        const QRect secondRect = textOf->characterRect(second), thirdRect = textOf->characterRect(third);
        ASSERT_FALSE(secondRect.isEmpty());
        EXPECT_TRUE(QRect(m->StaticText1()->mapToGlobal(QPoint(0, 0)), m->StaticText1()->size()).contains(secondRect));
        EXPECT_GT(thirdRect.top(), secondRect.bottom());
        EXPECT_EQ(textOf->offsetAtPoint(secondRect.center()), second);
        EXPECT_EQ(textOf->offsetAtPoint(thirdRect.center()), third);
        seen = true;
        m->PushButton1()->click();
    });
    app().showMessage(text, QString());
    EXPECT_TRUE(seen);
}

TEST_F(MessageDialog, CtrlCTheContextMenuFromMouseOrKeysAndEditCopyTakeTheWholeMessage)
{
    // A first start's list of files left out is shown nowhere else: every name must come along.
    const QString text = linesOfFiles(20'000);
    const QString copied = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    enum class Way { Keys, ContextMenu, MenuKey, ShiftF10, KeyboardMenuRequest, EditMenu };
    for (const Way way : {Way::Keys, Way::ContextMenu, Way::MenuKey, Way::ShiftF10, Way::KeyboardMenuRequest,
                          Way::EditMenu}) {
        SCOPED_TRACE(int(way));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        whenShown([way](Message *m) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(m));
            if (way == Way::EditMenu) {
                QAction *editCopy = MenuBar1::item(QStringLiteral("EditCopy"));
                ASSERT_NE(editCopy, nullptr);
                editCopy->trigger();
            } else if (way != Way::Keys) {
                // The context menu from the mouse, or from the keyboard while OK has the focus: the
                // Menu key, Shift+F10, or the request the platform makes of the Menu key.
                QWidget *viewport = m->StaticText1()->viewport();
                if (way == Way::ContextMenu) {
                    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
                    QApplication::sendEvent(viewport, &request);
                } else if (way == Way::KeyboardMenuRequest) {
                    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), m->PushButton1()->mapToGlobal(QPoint(5, 5)));
                    QApplication::sendEvent(m->PushButton1(), &request);
                } else {
                    EXPECT_TRUE(m->PushButton1()->hasFocus());
                    QTest::keyClick(m->PushButton1(), way == Way::MenuKey ? Qt::Key_Menu : Qt::Key_F10,
                                    way == Way::MenuKey ? Qt::NoModifier : Qt::ShiftModifier);
                }
                // No menu fails the test without leaving the message open.
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                EXPECT_NE(menu, nullptr);
                if (menu) {
                    EXPECT_EQ(menu->parentWidget(), m->StaticText1());
                    EXPECT_EQ(menu->actions().size(), 1);
                    menu->actions().front()->trigger();
                    menu->close();
                }
            } else {
                QTest::keyClick(m->PushButton1(), Qt::Key_C, Qt::ControlModifier);
            }
            EXPECT_TRUE(m->isVisible()); // copying answers nothing
            m->PushButton1()->click();
        });
        app().showMessage(text, QString());
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == copied) << QGuiApplication::clipboard()->text().left(80).toStdString();
    }
}

// Chinese characters come from a fallback font taller than the text's own (Droid Sans Fallback,
// Debian's fonts-droid-fallback, which scripts/setup.sh installs).
TEST_F(MessageDialog, EachRowIsAsTallAsItsOwnLine)
{
    const QString chinese = QStringLiteral("文件无法读取，").repeated(8); // wraps to two rows or more
    Message *m = Message::instance();
    m->prepare(QStringLiteral("Above\n") + chinese + QStringLiteral("\nBelow"), QString());
    m->show();
    QApplication::processEvents();
    MessageText *shown = m->StaticText1();
    const QString read = shown->text();
    const qsizetype first = read.indexOf(chinese);
    const QRect above = shown->characterRect(0), firstRow = shown->characterRect(first);
    qsizetype next = first; // the first character of the Chinese line's second row
    while (next < first + chinese.size() && shown->characterRect(next).top() == firstRow.top())
        ++next;
    ASSERT_LT(next, first + chinese.size()) << "the line did not wrap";
    const QRect secondRow = shown->characterRect(next), below = shown->characterRect(read.indexOf(QStringLiteral("Below")));
    EXPECT_EQ(above.height(), shown->rowHeight());
    ASSERT_GT(firstRow.height(), shown->rowHeight()) << "no font here has Chinese characters taller than the text's own";
    // Each row starts below the whole of the row before it, within a line and from line to line.
    EXPECT_GE(firstRow.top(), above.top() + above.height());
    EXPECT_GE(secondRow.top(), firstRow.top() + firstRow.height());
    EXPECT_GE(below.top(), secondRow.top() + secondRow.height());
    shown->grab();
    EXPECT_TRUE(shown->endShown());
    Message::closeIfOpen();
}

// A line far longer than a screenful (a value pasted whole into a message) wraps at the row's
// width after whole words, and only the stretches of it in view are laid out.
TEST_F(MessageDialog, ALongLineBreaksAfterWordsAndOnlyWhatShowsIsLaidOut)
{
    QString line;
    for (int i = 0; line.size() < 1'000'000; ++i)
        line += QStringLiteral("w%1 ").arg(i % 10'000, 4, 10, QLatin1Char('0')); // words of five characters
    const qint64 before = s_charactersShaped;
    Message *m = Message::instance();
    m->prepare(line, QString());
    m->show();
    QApplication::processEvents();
    MessageText *shown = m->StaticText1();
    QScrollBar *bar = shown->verticalScrollBar();
    for (const auto action : {QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderMove, QAbstractSlider::SliderToMaximum}) {
        SCOPED_TRACE(action);
        if (action == QAbstractSlider::SliderMove)
            bar->setValue(bar->maximum() / 2); // the middle of the line
        else
            bar->triggerAction(action);
        shown->grab();
        int rows = 0;
        for (int y = 0, last = -1; y < shown->viewport()->height(); ++y) {
            const qsizetype start = shown->offsetAt(QPoint(0, y));
            if (start < 0 || start == last)
                continue;
            last = int(start);
            ++rows;
            if (start > 0) {
                EXPECT_EQ(line.at(start - 1), QLatin1Char(' ')) << "a row starts inside a word, at " << start;
            }
        }
        EXPECT_GT(rows, 3);
    }
    EXPECT_TRUE(shown->endShown());
    EXPECT_LT(s_charactersShaped - before, line.size() / 10);
    Message::closeIfOpen();
}

} // namespace
