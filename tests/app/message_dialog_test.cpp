#include "app/app.h"
#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "app/message_text.h"
#include "settings/win_prefs.h"
#include "platform/test_seams.h"
#include "open_windows.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QWindow>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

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
    EXPECT_LE(notice->StaticText1()->heightForWidth(notice->StaticText1()->width()),
              notice->findChild<QScrollArea *>(QStringLiteral("MessageScroll"))->viewport()->height());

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
        QScrollBar *bar = m->findChild<QScrollArea *>(QStringLiteral("MessageScroll"))->verticalScrollBar();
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
        // A page is most of what shows: the 300 lines take a few dozen pages, not hundreds.
        EXPECT_GE(bar->pageStep(), m->findChild<QScrollArea *>(QStringLiteral("MessageScroll"))->viewport()->height() / 2);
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

TEST_F(MessageDialog, LongTextIsNotCutOffAndFollowsThePalette)
{
    QStringList lines;
    for (int i = 0; i < 25; ++i)
        lines << QStringLiteral("Incorrect month : 13 (1-12)");
    Message *m = Message::instance();
    m->prepare(lines.join(QLatin1Char('\r')), QString());
    // Either the window grew to the whole text or the text scrolls; nothing is clipped.
    EXPECT_GT(m->height(), 170);
    EXPECT_EQ(m->StaticText1()->text(), lines.join(QLatin1Char('\n'))); // each line on its own
    EXPECT_EQ(m->StaticText1()->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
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
    QLabel *label = m->StaticText1();
    auto *scroll = m->findChild<QScrollArea *>(QStringLiteral("MessageScroll"));
    ASSERT_NE(scroll, nullptr);
    // The label stays within the window and the scroll area's view ...
    EXPECT_LE(label->width(), scroll->viewport()->width());
    EXPECT_LE(scroll->geometry().right(), m->width());
    // ... and its lines fit that width, every character shown, the last line included.
    QTextLayout layout;
    const QSizeF used = layOutWrapped(layout, label->text(), label->font(), label->contentsRect().width());
    EXPECT_LE(used.width(), label->contentsRect().width());
    EXPECT_GE(layout.lineCount(), 3);
    EXPECT_LE(used.height(), label->contentsRect().height());
    EXPECT_EQ(layout.lineAt(layout.lineCount() - 1).textStart() + layout.lineAt(layout.lineCount() - 1).textLength(),
              text.size());
    if (const QByteArray folder = qgetenv("TARVELIN_SCREENS"); !folder.isEmpty())
        m->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/message-long-word.png"));
    Message::closeIfOpen();
}

} // namespace
