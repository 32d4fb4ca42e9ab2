// The lens number fields: what typing lets in, the clean-up on leaving and the "0.0" rule.
#include "app/app.h"
#include "mainwindow/lens_number_rules.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each case hands lensNumberKey the field's current text, the typed character and its key code;
// the decision gives the text the key is added to (trimmed, and cut to four characters, so "12345"
// + "6" yields "1234"), whether the key is accepted, whether it is dropped, and whether typing it
// leaves the camera preset.
TEST(LensNumberKeys, DigitsAndOneDecimalPointGoInOtherKeysLeaveThePreset)
{
    struct Case {
        QString text, key;
        int qtKey;
        QString newText;
        bool accepted, drop, leavesPreset;
    };
    // Return and Enter only trim; Shift changes nothing; Backspace, Tab, arrows and Delete are
    // neither accepted nor dropped but still leave the preset. A comma becomes a dot when it is
    // the second one, and a third separator is refused.
    const Case cases[] = {
        {" 5 ", "0", Qt::Key_0, "5", true, false, false},
        {"12345", "6", Qt::Key_6, "1234", true, false, false},
        {"1234567", "8", Qt::Key_8, "1234", true, false, false},
        {"5", ",", Qt::Key_Comma, "5", true, false, false},
        {"1,", ",", Qt::Key_Comma, "1.", true, false, false},
        {"1.,", ",", Qt::Key_Comma, "1.,", false, true, true},
        {"2.8", ".", Qt::Key_Period, "2.8", false, true, true},
        {"1234567", "x", Qt::Key_X, "1234567", false, true, true},
        {"5", " ", Qt::Key_Space, "5", false, true, true},
        {"5", "-", Qt::Key_Minus, "5", false, true, true},
        {"5", "\x1b", Qt::Key_Escape, "5", false, true, true},
        {"5", "\b", Qt::Key_Backspace, "5", false, false, true},
        {"5", "\t", Qt::Key_Tab, "5", false, false, true},
        {"5", "", Qt::Key_Left, "5", false, false, true},
        {"5", "\x7f", Qt::Key_Delete, "5", false, false, true},
        {"5 ", "\r", Qt::Key_Return, "5", false, false, false},
        {"5", "\r", Qt::Key_Enter, "5", false, false, false},
        {" 5", "", Qt::Key_Shift, " 5", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " + " + c.key).toStdString());
        const LensKeyDecision d = lensNumberKey(c.text, c.key, c.qtKey);
        EXPECT_EQ(d.text, c.newText);
        EXPECT_EQ(d.accepted, c.accepted);
        EXPECT_EQ(d.drop, c.drop);
        EXPECT_EQ(d.leavesPreset, c.leavesPreset);
    }
}

// numericText keeps digits and turns commas into dots; of several dots only the last inner one
// stays ("1.2.3" gives "12.3"). A trailing dot after a number goes ("5." gives "5"), and a
// non-ASCII digit is dropped, not converted.
TEST(LensNumberKeys, CleanUpKeepsDigitsAndTheLastInnerDot)
{
    const QList<QPair<QString, QString>> cases = {
        {"1.a", "1."}, {" 1.8 mm", "1.8"}, {"1.2.3", "12.3"}, {"1..5", "1.5"}, {"5.", "5"},
        {".", ""},     {"1,5", "1.5"},     {"abc", ""},       {"٣4", "4"},    {"0.0", "0.0"},
        {"24,5", "24.5"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(numericText(in), out) << in.toStdString();
}

class LensFields : public ::testing::Test {
protected:
    // Each test starts from resetApplication and ends with it, so app()'s lists and the window's
    // fields begin empty.
    void SetUp() override
    {
        testsupport::resetApplication();
        w = Window1::instance();
    }
    void TearDown() override { testsupport::resetApplication(); }

    // A focus-out sent straight to the box runs its leave handling (clean-up, "0.0" rule,
    // recording) without moving real focus.
    static void leave(QComboBox *box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    Window1 *w = nullptr;
};

TEST_F(LensFields, TypedKeysAlwaysGoToTheEndOfAShortNumber)
{
    QComboBox *focal = w->LensFocalMin();
    // After "12345", lensNumberKey cuts the text to "1234" and the sixth key goes on the end,
    // giving "12346".
    QTest::keyClicks(focal, "123456");
    EXPECT_EQ(focal->currentText(), "12346");

    focal->setEditText("");
    // "1" gives "1,", the next comma turns the first into a dot ("1.,"), and the third comma is
    // refused with "1.," unchanged.
    QTest::keyClicks(focal, "1,,,");
    EXPECT_EQ(focal->currentText(), "1.,");
    focal->setEditText("");
    QTest::keyClicks(focal, "1,,5");
    EXPECT_EQ(focal->currentText(), "1..5");
    // Leaving runs numericText, which keeps only one dot of "1..5".
    leave(focal);
    EXPECT_EQ(focal->currentText(), "1.5");

    focal->setEditText("50");
    // The selection is ignored: the typed key still goes at the end rather than replacing the "5".
    focal->lineEdit()->setSelection(0, 1);
    QTest::keyClicks(focal, "3");
    EXPECT_EQ(focal->currentText(), "503");

    // Return records the text as it stands; leaving cleans it and records it again.
    QComboBox *aperture = w->LensApertureFMax();
    QTest::keyClicks(aperture, "28,");
    QTest::keyClick(aperture, Qt::Key_Return);
    leave(aperture);
    // The newest entry comes first: "28" recorded on leaving, then "28," recorded by Return.
    EXPECT_EQ(app().last10LensApertureFMaxs, (QStringList{"28", "28,"}));
}

TEST_F(LensFields, OnlyRefusedKeysLeaveTheCameraPreset)
{
    // Each preset entry is one string with its fields joined by QChar(1); here both apertures are
    // 1.8 and both focal lengths 50.
    const QChar sep(1);
    app().setCamera = {QString("Kit") + sep + "Make" + sep + "Model" + sep + "" + sep + "LensCo" + sep
                       + "50mm" + sep + "50" + sep + "50" + sep + "1.8" + sep + "1.8"};
    w->buildPopSetCamera("Kit");
    QComboBox *menu = w->PopupMenuCamera();
    emit menu->activated(0);
    QComboBox *aperture = w->LensApertureFMin();
    // An accepted key keeps the preset selected (index 0); the refused 'A' clears it to -1 and is
    // not added, so the text stays "1.82".
    QTest::keyClicks(aperture, "2");
    QTest::keyClick(aperture, Qt::Key_Return);
    EXPECT_EQ(menu->currentIndex(), 0);
    QTest::keyClick(aperture, Qt::Key_A);
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(aperture->currentText(), "1.82");
    w->buildPopSetCamera("Kit");
    ASSERT_EQ(menu->currentIndex(), 0);
    aperture->setEditText("1.8");
    // Backspace is not dropped, so the field deletes the "8" itself, yet it still clears the
    // preset.
    QTest::keyClick(aperture, Qt::Key_Backspace);
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(aperture->currentText(), "1.");
}

TEST_F(LensFields, AFocalLengthWithoutItsApertureGetsZero)
{
    QComboBox *focal = w->LensFocalMax();
    QComboBox *aperture = w->LensApertureFMax();
    focal->setEditText("50");
    leave(focal);
    // Leaving a focal length whose aperture is empty writes "0.0" into the aperture, but only the
    // focal length is recorded.
    EXPECT_EQ(aperture->currentText(), "0.0");
    EXPECT_EQ(app().last10LensFocalMaxs, QStringList{"50"});
    EXPECT_TRUE(app().last10LensApertureFMaxs.isEmpty());
    QTest::keyClicks(aperture, "2");
    // The "2" is appended to "0.0", which is under five characters, so nothing is cut.
    EXPECT_EQ(aperture->currentText(), "0.02");

    // An emptied aperture beside a focal length becomes "0.0" and is recorded so.
    aperture->setEditText("f/");
    // "f/" cleans to empty, and beside a set focal length the empty aperture turns into "0.0",
    // which is then recorded.
    leave(aperture);
    EXPECT_EQ(aperture->currentText(), "0.0");
    EXPECT_EQ(app().last10LensApertureFMaxs, QStringList{"0.0"});

    // An emptied focal length stays empty and leaves its aperture alone.
    aperture->setEditText("4");
    focal->setEditText("");
    leave(focal);
    EXPECT_TRUE(focal->currentText().isEmpty());
    EXPECT_EQ(aperture->currentText(), "4");
    aperture->setEditText("");
    leave(aperture);
    EXPECT_TRUE(aperture->currentText().isEmpty());

    // The other row is a pair of its own.
    EXPECT_TRUE(w->LensApertureFMin()->currentText().isEmpty());
}

} // namespace
