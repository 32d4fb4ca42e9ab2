#include "app/app.h"
#include "app/message_dialog.h"
#include "platform/test_seams.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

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

TEST_F(MessageDialog, QuestionClosedByTheWindowManagerAnswersNo)
{
    app().msgOK = 1;
    whenShown([](Message *m) { m->close(); });
    app().showMessage(QStringLiteral("Question"), QStringLiteral("C"));
    EXPECT_EQ(app().msgOK, 0);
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

} // namespace
