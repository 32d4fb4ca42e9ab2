// The date-source menu, the date and time fields' lengths and the shift row's label.
#include "app/app.h"
#include "mainwindow/date_time_check.h"
#include "mainwindow/window1.h"
#include "mainwindow/window_colours.h"
#include "platform/appearance.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::textColour;

// Tear-down drops the forced dark appearance before resetting, so a test that sets it does not
// leave it for the next.
class DateFields : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override
    {
        setDarkAppearanceForTesting(std::nullopt);
        testsupport::resetApplication();
    }

};

TEST_F(DateFields, EachSourceEmptiesAndLocksWhatItDoesNotUse)
{
    // One row per date source: the enabled state of the fields, then of the four date boxes, then
    // the checked state the three file-date boxes end in; for example, source 2 disables both
    // file-date boxes, turns them off and turns preserve on.
    struct Case {
        int mode;
        bool year, day, day1, hour1, pattern, exifDate, caption, geotag;
        bool createDateEnabled, createFileEnabled, modifyFileEnabled, preserveEnabled;
        bool createFileOn, modifyFileOn, preserveOn;
    };
    // Before each choice both file-date boxes are on and the preserve box is off.
    const Case cases[] = {
        {0, true, true, true, true, false, false, true, true, true, true, true, true, true, true, false},
        {1, false, false, false, false, false, false, true, true, false, false, true, true, false, true, false},
        {2, false, false, false, false, false, false, true, true, false, true, false, false, true, false, true},
        {3, false, true, false, true, true, false, true, true, false, true, true, false, true, false, true},
        {4, false, true, false, true, true, false, true, true, false, true, true, false, true, false, true},
        {5, false, false, false, false, false, true, true, true, false, true, true, true, true, true, false},
        {6, false, false, false, false, false, false, false, false, true, true, true, true, true, true, false},
    };
    Window1 *w = Window1::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Choosing source 0 first reopens every field, so each case fills and checks from the same
        // start.
        testsupport::chooseRow(w->PopupMenuDates(), 0);
        w->EditDay()->setText("12");
        w->EditHour1()->setText("3");
        w->EditCaption()->setText("cap");
        w->GeoLatitude()->setText("52.1");
        w->CheckBoxCreateDate()->setChecked(false);
        w->CheckBoxCreateDateFile()->setChecked(true);
        w->CheckBoxModifyDateFile()->setChecked(true);
        testsupport::chooseRow(w->PopupMenuDates(), c.mode);

        EXPECT_EQ(app().useDate, c.mode);
        EXPECT_EQ(w->EditYear()->isEnabled(), c.year);
        EXPECT_EQ(w->EditDay()->isEnabled(), c.day);
        EXPECT_EQ(w->EditDay1()->isEnabled(), c.day1);
        EXPECT_EQ(w->EditHour1()->isEnabled(), c.hour1);
        // Every source but 0 empties the day and hour-shift texts typed above.
        EXPECT_EQ(w->EditDay()->text().isEmpty(), c.mode != 0);
        EXPECT_EQ(w->EditHour1()->text().isEmpty(), c.mode != 0);
        EXPECT_EQ(w->EditFilenamePattern()->isEnabled(), c.pattern);
        // An enabled pattern field receives the default pattern, and a disabled one is left empty.
        EXPECT_EQ(w->EditFilenamePattern()->currentText(), c.pattern ? "%Y%m%d%h%i%s%x" : "");
        EXPECT_EQ(w->EditEXIFdate()->isEnabled(), c.exifDate);
        EXPECT_EQ(w->EditCaption()->isEnabled(), c.caption);
        // Only source 6 locks and empties the caption and the geotag controls.
        EXPECT_EQ(w->EditCaption()->text().isEmpty(), !c.caption);
        for (QWidget *control : std::initializer_list<QWidget *>{w->PopupMenuGeotag(), w->GeoLatitude(),
                                                                  w->GeoElevation(), w->btnGeotag()})
            EXPECT_EQ(control->isEnabled(), c.geotag) << control->objectName().toStdString();
        EXPECT_EQ(w->GeoLatitude()->text().isEmpty(), !c.geotag);
        EXPECT_EQ(w->CheckBoxCreateDate()->isEnabled(), c.createDateEnabled);
        // The create-date box, unchecked above, ends checked for every source but 0.
        EXPECT_EQ(w->CheckBoxCreateDate()->isChecked(), c.mode != 0);
        EXPECT_EQ(w->CheckBoxCreateDateFile()->isEnabled(), c.createFileEnabled);
        EXPECT_EQ(w->CheckBoxModifyDateFile()->isEnabled(), c.modifyFileEnabled);
        EXPECT_EQ(w->CheckBoxPreserve()->isEnabled(), c.preserveEnabled);
        EXPECT_EQ(w->CheckBoxCreateDateFile()->isChecked(), c.createFileOn);
        EXPECT_EQ(w->CheckBoxModifyDateFile()->isChecked(), c.modifyFileOn);
        EXPECT_EQ(w->CheckBoxPreserve()->isChecked(), c.preserveOn);
        // Other sources empty the set-to fields, so the shift row is a fixed shift.
        EXPECT_EQ(app().isStatic, c.mode == 0 ? 0 : 1);
    }
}

TEST_F(DateFields, SourceFieldsKeepOrReplaceTheirTextsAndNothingComesBack)
{
    Window1 *w = Window1::instance();
    testsupport::chooseRow(w->PopupMenuDates(), 3);
    w->EditFilenamePattern()->setEditText("%Y-%m-%d");
    w->EditDay()->setText("5");
    testsupport::chooseRow(w->PopupMenuDates(), 4);
    EXPECT_EQ(w->EditFilenamePattern()->currentText(), "%Y%m%d%h%i%s%x") << "the default replaces a typed pattern";
    EXPECT_TRUE(w->EditDay()->text().isEmpty());

    testsupport::chooseRow(w->PopupMenuDates(), 5);
    w->EditEXIFdate()->setEditText("CreateDate");
    // Choosing source 5 again keeps the typed EXIF name; only leaving it, as below, empties the
    // field.
    testsupport::chooseRow(w->PopupMenuDates(), 5);
    EXPECT_EQ(w->EditEXIFdate()->currentText(), "CreateDate");
    testsupport::chooseRow(w->PopupMenuDates(), 1);
    EXPECT_TRUE(w->EditEXIFdate()->currentText().isEmpty());

    // Back to the file's own dates: everything opens, nothing cleared returns, and the
    // empty set-to row makes the shift a fixed one, marked red.
    w->CheckBoxPreserve()->setChecked(false);
    // Source 2 turns preserve on, and going back to 0 keeps it on.
    testsupport::chooseRow(w->PopupMenuDates(), 2);
    testsupport::chooseRow(w->PopupMenuDates(), 0);
    EXPECT_TRUE(w->EditYear()->isEnabled() && w->EditYear()->text().isEmpty());
    EXPECT_TRUE(w->CheckBoxCreateDate()->isChecked());
    EXPECT_TRUE(w->CheckBoxPreserve()->isChecked());
    EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeFix());
    EXPECT_EQ(textColour(w->StaticText16()), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(app().isStatic, 1);

    // No row chosen: nothing changes but the label is worked out again.
    w->EditYear()->setText("2020");
    app().useDate = 0;
    app().isStatic = 77;
    // Index -1 matches no row, so the handler is called directly rather than through a choice.
    w->PopupMenuDates()->setCurrentIndex(-1);
    w->PopupMenuDates_SelectionChanged(w->PopupMenuDates());
    EXPECT_EQ(w->EditYear()->text(), "2020");
    EXPECT_EQ(app().isStatic, 0);
}

TEST_F(DateFields, TheShiftLabelFollowsTheSetToRow)
{
    struct Case {
        QStringList setTo;
        int useDate;
        bool dark;
        bool fixed;
        std::optional<QColor> colour;
    };
    // Seven empty strings, one per set-to field from year to sub-seconds; blanks holds only spaces
    // in the year, which still counts as empty, while subSecond has a value in the last field.
    const QStringList empty(7);
    QStringList blanks = empty;
    blanks[0] = "   ";
    QStringList subSecond = empty;
    subSecond[6] = "5";
    // In these cases only source 0 with an empty row gets a colour, red when light and orange when
    // dark; source 3 is fixed but gets no colour.
    const Case cases[] = {
        {empty, 0, false, true, QColor(0xFF, 0x00, 0x00)},
        {empty, 0, true, true, QColor(0xFF, 0x80, 0x00)},
        {blanks, 0, false, true, QColor(0xFF, 0x00, 0x00)},
        {empty, 3, true, true, std::nullopt},
        {subSecond, 0, false, false, std::nullopt},
        {subSecond, 6, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const DateTimeCheck check = checkDateTime(c.setTo, c.useDate, c.dark);
        EXPECT_EQ(check.isStatic, c.fixed ? 1 : 0);
        EXPECT_EQ(check.labelText, c.fixed ? App::ltTab1TimeFix() : App::ltTab1TimeInterval());
        EXPECT_EQ(check.labelColour, c.colour);
    }

    Window1 *w = Window1::instance();
    // Dark mode is forced so the fixed label's orange can be told apart from the palette's text
    // colour.
    setDarkAppearanceForTesting(true);
    for (QLineEdit *field : {w->EditYear(), w->EditSubSecond()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QTest::keyClicks(field, "2");
        EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeInterval());
        EXPECT_EQ(textColour(w->StaticText16()), QApplication::palette().color(QPalette::WindowText));
        EXPECT_EQ(app().isStatic, 0);
        // Spaces alone make the row empty again: the label returns to the fixed text in orange,
        // and clear() leaves the field empty for the next one.
        field->setText("  ");
        EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeFix());
        EXPECT_EQ(textColour(w->StaticText16()), QColor(0xFF, 0x80, 0x00));
        EXPECT_EQ(app().isStatic, 1);
        field->clear();
    }
    // The shift fields but the sub-seconds leave the label alone; the sub-seconds rework it.
    app().isStatic = 3600;
    w->EditDay1()->setText("3");
    EXPECT_EQ(app().isStatic, 3600);
    w->EditSubSecond1()->setText("1");
    EXPECT_EQ(app().isStatic, 1);
}

TEST_F(DateFields, EachFieldTakesOnlyItsLength)
{
    Window1 *w = Window1::instance();
    // Each field with its maximum length; keyClicks types one character at a time, so the limit
    // applies as the user types.
    const QList<QPair<QLineEdit *, int>> limits = {
        {w->EditYear(), 4},      {w->EditMonth(), 2},   {w->EditDay(), 2},     {w->EditHour(), 2},
        {w->EditMinute(), 2},    {w->EditSecond(), 2},  {w->EditSubSecond(), 3}, {w->EditDay1(), 5},
        {w->EditHour1(), 3},     {w->EditMinute1(), 3}, {w->EditSecond1(), 3}, {w->EditSubSecond1(), 3},
    };
    for (const auto &[field, limit] : limits) {
        QTest::keyClicks(field, "-12345678");
        // Only the length is limited in these cases: the minus sign is taken too, so the year gets
        // -123 and a two-digit field gets -1.
        EXPECT_EQ(field->text(), QString("-12345678").left(limit)) << field->objectName().toStdString();
    }
}

} // namespace
