// The arrangement of the main window: the file list grows with the window, the status line
// and the tab panel keep their height under it, and every page keeps its controls at their
// size in the panel's top-left corner (only the free-tag grid follows the panel).
#include "mainwindow/window1.h"

#include "app/app_texts.h"
#include "mainwindow/file_list_column.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

// Least width of each left-column label; every page's grid has the same left margin, so the fields
// of most pages start near the same x unless a label's text needs more.
constexpr int labelWidth = 172;

// Constructing the grid with `page` as parent makes it that page's layout, so call it once per
// page. Margins are 20 left, 14 top and 10 right and bottom.
QGridLayout *pageGrid(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(20, 14, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    return grid;
}

// A label of the left column: at least the column's width, so the fields line up.
void labelColumn(QLabel *label)
{
    // Only a least width: a label whose text is longer still widens the whole column 0 of its
    // grid.
    label->setMinimumWidth(labelWidth);
}

// Fields keep the width the form gives them; their height follows the font.
void fixedWidth(QWidget *field, int width)
{
    // Setting minimum and maximum width together means neither the grid nor a column stretch ever
    // widens or narrows the field.
    field->setFixedWidth(width);
}

// A text that goes into the files is taken whole: a line edit would otherwise cut a pasted
// value at its default limit of 32767 characters without a word.
void takesWholeValues(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

// Only for editable boxes: QComboBox::lineEdit() returns nullptr for a box that is not editable.
void takesWholeValues(QComboBox *box)
{
    takesWholeValues(box->lineEdit());
}

// Everything right of and below the controls takes the spare room.
void finishGrid(QGridLayout *grid, int lastColumn, int lastRow)
{
    // Column lastColumn + 1 and row lastRow + 1 hold no widget; as the only stretched ones they
    // take all spare room, so the controls stay top-left. For example, finishGrid(grid, 3, 9)
    // stretches column 4 and row 10.
    grid->setColumnStretch(lastColumn + 1, 1);
    grid->setRowStretch(lastRow + 1, 1);
}

} // namespace

void Window1::arrangeWindow()
{
    // The body widget gets a fixed object name, so a style sheet can address it.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Window1Body"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(3);

    // Extended selection allows several rows to be selected with Shift and Ctrl; the delete and
    // preview keys and the double-click work on the selected rows.
    m_FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_FileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_FileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_FileList->setMinimumHeight(80);
    m_FileList->setDragEnabled(false);
    // Tracking makes the list receive pointer moves even when no button is held.
    m_FileList->setMouseTracking(true);
    // The delegate is parented to the list and deleted with it; the file-list code finds it
    // through itemDelegate() and qobject_cast to FileListColumn, so a different delegate here
    // would skip its column fitting.
    m_FileList->setItemDelegate(new FileListColumn(m_FileList));
    // Stretch factor 1 is the only one in this layout, so the file list alone grows and shrinks
    // with the window's height.
    layout->addWidget(m_FileList, 1);

    auto *statusRow = new QHBoxLayout;
    // The progress text takes the row's free width; the version label keeps at least 36 pixels at
    // the right.
    statusRow->addWidget(m_ProcInfo, 1);
    m_lblVersion->setMinimumWidth(36);
    m_lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusRow->addWidget(m_lblVersion);
    layout->addLayout(statusRow);

    // A fixed vertical policy keeps the tab panel at its size hint's height whatever the window's
    // height.
    m_TabPanel1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_TabPanel1);
    // setCentralWidget takes ownership of the body and everything laid out in it.
    setCentralWidget(central);
}

void Window1::arrangeGeneralInfo()
{
    QGridLayout *grid = pageGrid(m_pages.at(0));
    for (QLabel *label : {m_StaticText18, m_StaticText24, m_Label12, m_StaticText1, m_StaticText2,
                          m_StaticText25, m_Label13})
        labelColumn(label);
    // Fixed widths in pixels: a 359-wide caption plus the checkbox beside it roughly matches the
    // 401-wide rows below.
    fixedWidth(m_EditCaption, 359);
    fixedWidth(m_EditDocname, 240);
    for (QWidget *wide : {static_cast<QWidget *>(m_PopupMenuArtist), static_cast<QWidget *>(m_EditArtist),
                          static_cast<QWidget *>(m_EditCopyright), static_cast<QWidget *>(m_PopupMenuRemove)})
        fixedWidth(wide, 401);
    fixedWidth(m_EditComment, 401);
    m_EditComment->setFixedHeight(48);
    // Only the text fields that go into the files are widened to the full length; the artist and
    // remove popups are choices and keep the default.
    takesWholeValues(m_EditCaption);
    for (QComboBox *box : {m_EditDocname, m_EditArtist, m_EditCopyright})
        takesWholeValues(box);

    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->addWidget(m_StaticText18, 0, 0);
    // The caption spans columns 1–2. Left alignment keeps it at its fixed width at the left of the
    // span instead of centring it.
    grid->addWidget(m_EditCaption, 0, 1, 1, 2, left);
    grid->addWidget(m_CheckBoxAutoFill1, 0, 3);
    grid->addWidget(m_StaticText24, 1, 0);
    grid->addWidget(m_EditDocname, 1, 1, left);
    grid->addWidget(m_CheckBoxRename, 1, 2);
    grid->addWidget(m_CheckBoxAutoFill, 1, 3);
    // Row 2 holds no widget; its 10-pixel least height is a gap between groups. Row 6 below is a
    // second gap.
    grid->setRowMinimumHeight(2, 10);
    grid->addWidget(m_Label12, 3, 0);
    grid->addWidget(m_PopupMenuArtist, 3, 1, 1, 3, left);
    grid->addWidget(m_StaticText1, 4, 0);
    grid->addWidget(m_EditArtist, 4, 1, 1, 3, left);
    grid->addWidget(m_StaticText2, 5, 0);
    grid->addWidget(m_EditCopyright, 5, 1, 1, 3, left);
    grid->setRowMinimumHeight(6, 10);
    // Top alignment keeps the label level with the first line of the 48-pixel comment box rather
    // than its middle.
    grid->addWidget(m_StaticText25, 7, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(m_EditComment, 7, 1, 1, 3, left);
    grid->addWidget(m_CheckBoxOverwrite, 8, 1, 1, 3);
    grid->addWidget(m_Label13, 9, 0);
    grid->addWidget(m_PopupMenuRemove, 9, 1, 1, 3, left);
    // Column 3 is the last one used, by the checkboxes and the spans up to it, and row 9 is the
    // remove popup's row.
    finishGrid(grid, 3, 9);
}

void Window1::arrangeDatesTimes()
{
    // Columns: 0 label, 1 year, 2 ":", 3 month, 4 ":", 5 day, 6 "-", 7 hour, 8 ":", 9 minute,
    // 10 ":", 11 second, 12 ".", 13 sub-second, 14 format hint. The shift row has no year
    // and month: its day field ends under the set-to day field and the rest share columns.
    QGridLayout *grid = pageGrid(m_pages.at(1));
    // Narrower spacing than other pages, since the separators between date and time parts are
    // single characters.
    grid->setHorizontalSpacing(3);
    for (QLabel *label : {m_Label1, m_StaticText3, m_Label01, m_StaticText32})
        labelColumn(label);
    fixedWidth(m_EditYear, 46);
    for (QLineEdit *two : {m_EditMonth, m_EditDay, m_EditHour, m_EditMinute, m_EditSecond,
                           m_EditHour1, m_EditMinute1, m_EditSecond1})
        fixedWidth(two, 29);
    fixedWidth(m_EditSubSecond, 34);
    fixedWidth(m_EditSubSecond1, 34);
    // At 55 pixels, right-aligned across columns 3–5 (month, ":" and day above), the shift day
    // field is wider than a two-digit field.
    fixedWidth(m_EditDay1, 55);
    m_StaticText10->setMinimumWidth(177);
    m_Label02->setMinimumWidth(177);
    for (QLabel *separator : {m_StaticText5, m_StaticText6, m_StaticText7, m_StaticText8,
                              m_StaticText9, m_StaticText91, m_StaticText17, m_StaticText14,
                              m_StaticText15, m_StaticText911})
        separator->setAlignment(Qt::AlignCenter);
    // The shift row's label switches between two texts; it keeps the room of the longer one.
    const QFontMetrics metrics(m_StaticText16->font());
    // Example: if the two texts measure 200 and 250 pixels, the width is max(235, 258) = 258. If
    // both are shorter than 227, it is 235.
    m_StaticText16->setMinimumWidth(
        qMax(235, qMax(metrics.horizontalAdvance(AppTexts::ltTab1TimeFix()),
                       metrics.horizontalAdvance(AppTexts::ltTab1TimeInterval())) + 8));

    grid->addWidget(m_Label1, 0, 0);
    grid->addWidget(m_PopupMenuDates, 0, 1, 1, 13);

    grid->addWidget(m_StaticText3, 1, 0);
    const QList<QWidget *> setRow = {m_EditYear, m_StaticText5, m_EditMonth, m_StaticText6,
                                     m_EditDay, m_StaticText7, m_EditHour, m_StaticText8,
                                     m_EditMinute, m_StaticText9, m_EditSecond, m_StaticText91,
                                     m_EditSubSecond, m_StaticText10};
    // The 14 widgets of the set row go to columns 1 to 14, from the year at 1 to the format hint
    // at 14.
    for (int i = 0; i < setRow.size(); ++i)
        grid->addWidget(setRow.at(i), 1, i + 1);

    // The switching label spans columns 0–2, where the set row has its label, year and first ":".
    grid->addWidget(m_StaticText16, 2, 0, 1, 3);
    grid->addWidget(m_EditDay1, 2, 3, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
    const QList<QWidget *> shiftRow = {m_StaticText17, m_EditHour1, m_StaticText14, m_EditMinute1,
                                       m_StaticText15, m_EditSecond1, m_StaticText911,
                                       m_EditSubSecond1, m_Label02};
    // The nine widgets go to columns 6 to 14: the "-" at 6, the hour at 7 as above, and m_Label02
    // at 14 under the other hint.
    for (int i = 0; i < shiftRow.size(); ++i)
        grid->addWidget(shiftRow.at(i), 2, i + 6);

    grid->addWidget(m_Label01, 3, 0);
    grid->addWidget(m_EditEXIFdate, 3, 1, 1, 13);
    grid->setRowMinimumHeight(4, 6);
    // The checkboxes span columns 1 to 15, one more than the format hints use.
    grid->addWidget(m_CheckBoxCreateDate, 5, 1, 1, 15);
    grid->addWidget(m_CheckBoxCreateDateFile, 6, 1, 1, 15);
    grid->addWidget(m_CheckBoxPreserve, 7, 1, 1, 15);
    grid->addWidget(m_CheckBoxModifyDateFile, 8, 1, 1, 15);
    grid->setRowMinimumHeight(9, 6);
    grid->addWidget(m_StaticText32, 10, 0);
    grid->addWidget(m_EditFilenamePattern, 10, 1, 1, 13);
    // Spanning all 16 used columns gives the wrapped text the page's full control width.
    grid->addWidget(m_lblSetfile, 11, 0, 1, 16);
    m_lblSetfile->setWordWrap(true);
    // Column 15 is the last used (by the spans), so column 16 and row 12 take the spare room.
    finishGrid(grid, 15, 11);
}

void Window1::arrangeKeywordsGeotags()
{
    // Columns: 0 label, 1 field, 2 map button / contacts / address box, 3 radio and case buttons.
    QGridLayout *grid = pageGrid(m_pages.at(2));
    for (QLabel *label : {m_Label9, m_StaticText4, m_Label10, m_StaticText19, m_StaticText20, m_Label2})
        labelColumn(label);
    fixedWidth(m_PopupMenuKeywords, 309);
    fixedWidth(m_EditKeyword, 309);
    m_EditKeyword->setFixedHeight(89);
    fixedWidth(m_PopupMenuGeotag, 232);
    for (QLineEdit *geo : {m_GeoLatitude, m_GeoLongitude, m_GeoElevation})
        fixedWidth(geo, 100);
    m_btnGeotag->setMinimumWidth(112);
    m_PopupMenuAdrBook->setFixedWidth(283);
    for (QWidget *w : {static_cast<QWidget *>(m_RadioReplace), static_cast<QWidget *>(m_RadioAppend),
                       static_cast<QWidget *>(m_BtnTitleCase), static_cast<QWidget *>(m_BtnTitleCase1)})
        w->setMinimumWidth(120);

    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->addWidget(m_Label9, 0, 0);
    grid->addWidget(m_PopupMenuKeywords, 0, 1, 1, 2, left);
    grid->addWidget(m_StaticText4, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    // The 89-pixel keyword box spans rows 1–4, beside the two radio buttons and the two case
    // buttons in column 3.
    grid->addWidget(m_EditKeyword, 1, 1, 4, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(m_RadioReplace, 1, 3);
    grid->addWidget(m_RadioAppend, 2, 3);
    grid->addWidget(m_BtnTitleCase, 3, 3, left);
    grid->addWidget(m_BtnTitleCase1, 4, 3, left);
    grid->addWidget(m_CheckBoxRemove, 5, 1, 1, 2);
    grid->setRowMinimumHeight(6, 10);
    grid->addWidget(m_Label10, 7, 0);
    grid->addWidget(m_PopupMenuGeotag, 7, 1, 1, 2, left);
    grid->addWidget(m_StaticText19, 8, 0);
    grid->addWidget(m_GeoLatitude, 8, 1);
    grid->addWidget(m_btnGeotag, 8, 2, left);
    grid->addWidget(m_StaticText20, 9, 0);
    grid->addWidget(m_GeoLongitude, 9, 1);
    // The address book popup spans columns 2–3 and is fixed at 283 pixels, wider than the map
    // button above it.
    grid->addWidget(m_PopupMenuAdrBook, 9, 2, 1, 2, left);
    grid->addWidget(m_Label2, 10, 0);
    grid->addWidget(m_GeoElevation, 10, 1);
    grid->addWidget(m_CheckBoxAddress, 10, 2, 1, 2);
    finishGrid(grid, 3, 10);
}

void Window1::arrangeCamera()
{
    // Columns: 0 label, 1 field (focal lengths), 2 aperture label, 3 aperture field.
    QGridLayout *grid = pageGrid(m_pages.at(3));
    for (QLabel *label : {m_Label11, m_StaticText21, m_StaticText22, m_StaticText23, m_Label3,
                          m_Label4, m_Label5, m_Label6})
        labelColumn(label);
    m_Label7->setMinimumWidth(215);
    m_Label8->setMinimumWidth(215);
    for (QComboBox *number : {m_LensFocalMin, m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax})
        fixedWidth(number, 90);
    // Pairs of label and combo box, each placed on its own row with the field spanning columns
    // 1–3.
    const QList<QPair<QLabel *, QComboBox *>> wideRows = {
        {m_Label11, m_PopupMenuCamera}, {m_StaticText21, m_CameraMake},
        {m_StaticText22, m_CameraModel}, {m_StaticText23, m_EditExtraInfo},
        {m_Label3, m_LensMake},          {m_Label4, m_LensModel}};
    // Editable boxes only, as takesWholeValues reads each box's line edit; m_PopupMenuCamera is
    // left out.
    for (QComboBox *box : {m_CameraMake, m_CameraModel, m_EditExtraInfo, m_LensMake, m_LensModel, m_LensFocalMin,
                           m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax})
        takesWholeValues(box);
    int row = 0;
    // The six pairs fill rows 0 to 5, so the focal and aperture rows land at 6 and 7, and
    // finishGrid stretches row 8.
    for (const auto &[label, field] : wideRows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        ++row;
    }
    grid->addWidget(m_Label5, row, 0);
    grid->addWidget(m_LensFocalMin, row, 1);
    grid->addWidget(m_Label7, row, 2);
    grid->addWidget(m_LensApertureFMin, row, 3);
    ++row;
    grid->addWidget(m_Label6, row, 0);
    grid->addWidget(m_LensFocalMax, row, 1);
    grid->addWidget(m_Label8, row, 2);
    grid->addWidget(m_LensApertureFMax, row, 3);
    finishGrid(grid, 3, row);
}

// A plain vertical layout with no stretch columns: the free-tag table fills the page, with at
// least 400 by 200 pixels.
void Window1::arrangeOtherTags()
{
    auto *layout = new QVBoxLayout(m_pages.at(4));
    layout->setContentsMargins(20, 6, 20, 10);
    m_EditOwnTags->setMinimumSize(400, 200);
    layout->addWidget(m_EditOwnTags);
}
