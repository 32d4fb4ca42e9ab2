#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/free_tag_delegate.h"
#include "app/popup_rows.h"
#include "mainwindow/temp_cleanup.h"
#include "platform/combo_box_accessible.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {
Window1 *s_window = nullptr;
} // namespace

Window1 *Window1::instance()
{
    if (!s_window)
        new Window1(); // the constructor registers the window before its opening runs
    return s_window;
}

bool Window1::exists() { return s_window != nullptr; }

Window1::Window1()
{
    // Registered first: the opening calls code that reaches the window through instance().
    s_window = this;
    Layout();
    CreateControls();
    Event_Opening();
    // Quitting through the menu closes no window; the left-over temporary files go all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { removeTempFilesAtEnd(app().pathToTemp); });
    show();
}

Window1::~Window1()
{
    forgetInstance();
}

void Window1::forgetInstance()
{
    // A closed window is gone for everyone at once, even before Qt deletes the object.
    if (s_window == this)
        s_window = nullptr;
}

void Window1::Layout()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Window1"));
    installMenuBar();
    resize(765, 640);
    setMinimumSize(765, 640);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Tarvelin"));
}

void Window1::CreateControls()
{
    // Before the first combo box: assistive technology reads them by their captions.
    installComboBoxAccessibility();
    createBodyControls();
    createPageControls();

    m_lblVersion = new QLabel(QStringLiteral("v10"), this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_FileList = new QListWidget(this);
    m_FileList->setObjectName(QStringLiteral("FileList"));
    m_controls.append({m_lblVersion, m_FileList});

    applyTexts();
    nameControls();
    applyColours();
    arrangeWindow();
    arrangeGeneralInfo();
    arrangeDatesTimes();
    arrangeKeywordsGeotags();
    arrangeCamera();
    arrangeOtherTags();
    // Bound last, so that setting the initial values runs no handler.
    bindEvents();
    // The keyboard starts where Tab's round starts: in the file list.
    m_FileList->setFocus(Qt::OtherFocusReason);
    // The window never gets smaller than its form needs with the fonts at hand.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(765, 640)));
}

void Window1::createBodyControls()
{
    m_ProcInfo = new QLabel(this);
    m_ProcInfo->setObjectName(QStringLiteral("ProcInfo"));
    m_controls.append(m_ProcInfo);
    installToolbar();
    m_TabPanel1 = new QTabWidget(this);
    m_TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    m_controls.append(m_TabPanel1);
    const QStringList titles = {App::ltPanelTitle1(), App::ltPanelTitle2(), App::ltPanelTitle3(),
                                App::ltPanelTitle4(), App::ltPanelTitle5()};
    for (int i = 0; i < titles.size(); ++i) {
        auto *page = new QWidget(m_TabPanel1);
        page->setObjectName(QStringLiteral("TabPanel1Page%1").arg(i + 1));
        m_TabPanel1->addTab(page, titles.at(i));
        m_pages.append(page);
    }
    m_TabPanel1->setCurrentIndex(0);
}

void Window1::createPageControls()
{
#define WINDOW1_CONTROL(type, name, pageNumber)                       \
    m_##name = new type(m_pages.at((pageNumber) - 1));                 \
    m_##name->setObjectName(QStringLiteral(#name));                   \
    m_controls.append(m_##name);
#include "mainwindow/window1_controls.def"
#undef WINDOW1_CONTROL

    // Combo boxes take typed text and keep their rows as recent entries; Qt would add the
    // typed text as a row on Return and complete from the rows, which the form does not do.
    for (QComboBox *box : {m_EditDocname, m_EditArtist, m_EditCopyright, m_EditFilenamePattern,
                           m_CameraMake, m_CameraModel, m_EditExtraInfo, m_LensMake, m_LensModel,
                           m_LensFocalMin, m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax,
                           m_EditEXIFdate}) {
        box->setEditable(true);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    for (QComboBox *menu : {m_PopupMenuArtist, m_PopupMenuKeywords, m_PopupMenuGeotag,
                            m_PopupMenuDates, m_PopupMenuAdrBook, m_PopupMenuCamera,
                            m_PopupMenuRemove})
        popup::clearRows(menu);
    // A menu or box of the form changes only by a choice in its open list, never by a
    // wheel notch or a key passing over it while it is closed.
    for (QWidget *control : std::as_const(m_controls))
        if (auto *box = qobject_cast<QComboBox *>(control))
            popup::pickOnlyFromOpenList(box);

    for (QPlainTextEdit *area : {m_EditComment, m_EditKeyword}) {
        area->setTabChangesFocus(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    // The free-tag grid as created: three columns with their headings, no rows, nothing editable.
    m_EditOwnTags->setColumnCount(3);
    m_EditOwnTags->setHorizontalHeaderLabels(
        {QStringLiteral("EXIF / IPTC / XMP Tag"), QStringLiteral("="), QStringLiteral("Value")});
    m_EditOwnTags->verticalHeader()->hide();
    m_EditOwnTags->setSelectionMode(QAbstractItemView::SingleSelection);
    m_EditOwnTags->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_EditOwnTags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_EditOwnTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditOwnTags->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_EditOwnTags->setShowGrid(true);
    m_EditOwnTags->setItemDelegate(new FreeTagDelegate(m_EditOwnTags));
}

void Window1::applyTexts()
{
    const QString colon = QStringLiteral(":");
    struct Caption {
        QWidget *control;
        QString text;
    };
    const Caption captions[] = {
        // General Info
        {m_StaticText18, App::ltTab0CapDesc()},
        {m_CheckBoxAutoFill1, App::ltTab0AutoFill()},
        {m_StaticText24, App::ltTab0DocName()},
        {m_CheckBoxRename, App::ltTab0Rename()},
        {m_CheckBoxAutoFill, App::ltTab0AutoFill()},
        {m_Label12, App::ltTab0ArtistPreset()},
        {m_StaticText1, App::ltTab0Artist()},
        {m_StaticText2, App::ltTab0Copyright()},
        {m_StaticText25, App::ltTab0Comment()},
        {m_CheckBoxOverwrite, App::ltTab0Overwrite()},
        {m_Label13, App::ltTab0Remove()},
        // Dates and Times
        {m_Label1, App::ltTab1DateTimeUse()},
        {m_StaticText3, App::ltTab1DateTimeSet()},
        {m_StaticText5, colon},
        {m_StaticText6, colon},
        {m_StaticText7, QStringLiteral("-")},
        {m_StaticText8, colon},
        {m_StaticText9, colon},
        {m_StaticText91, QStringLiteral(".")},
        {m_StaticText10, QStringLiteral("(yyyy:mm:dd-hh:mm:ss.xxx)")},
        {m_StaticText16, App::ltTab1TimeInterval()},
        {m_StaticText17, QStringLiteral("-")},
        {m_StaticText14, colon},
        {m_StaticText15, colon},
        {m_StaticText911, QStringLiteral(".")},
        {m_Label02, QStringLiteral("(dd-hh:mm:ss.xxx)")},
        {m_Label01, App::ltTab1EXIFDateUse()},
        {m_CheckBoxCreateDate, App::ltTab1SetEXIFDate()},
        {m_CheckBoxCreateDateFile, App::ltTab1SetFileDate()},
        {m_CheckBoxPreserve, App::ltTab1PreserveDate()},
        {m_CheckBoxModifyDateFile, App::ltTab1SetFileDate1()},
        {m_StaticText32, App::ltTab1SetFileName()},
        // Keywords and Geotags
        {m_Label9, App::ltTab2KeywordPreset()},
        {m_RadioReplace, App::ltTab2KeywordReplace()},
        {m_StaticText4, App::ltTab2Keywords()},
        {m_RadioAppend, App::ltTab2KeywordAppend()},
        {m_BtnTitleCase, App::ltTab2KeywordTiCa()},
        {m_BtnTitleCase1, App::ltTab2KeywordLoCa()},
        {m_CheckBoxRemove, App::ltTab2KeywordRemove()},
        {m_Label10, App::ltTab2GeotagPreset()},
        {m_StaticText19, App::ltTab2GeotagLat()},
        {m_btnGeotag, App::ltTab2Geotag()},
        {m_StaticText20, App::ltTab2GeotagLon()},
        {m_Label2, App::ltTab2GeotagEl()},
        {m_CheckBoxAddress, App::ltTab2GeotagAddr()},
        // Camera
        {m_Label11, App::ltTab3CameraPreset()},
        {m_StaticText21, App::ltTab3CameraMake()},
        {m_StaticText22, App::ltTab3CameraModel()},
        {m_StaticText23, App::ltTab3CameraExtra()},
        {m_Label3, App::ltTab3LensMake()},
        {m_Label4, App::ltTab3LensModel()},
        {m_Label5, App::ltTab3LensMinF()},
        {m_Label7, App::ltTab3LensMaxA1()},
        {m_Label6, App::ltTab3LensMaxF()},
        {m_Label8, App::ltTab3LensMaxA2()},
    };
    for (const Caption &c : captions) {
        if (auto *label = qobject_cast<QLabel *>(c.control)) {
            label->setTextFormat(Qt::PlainText);
            label->setText(c.text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(c.control)) {
            button->setText(c.text);
        }
    }
    // Labels whose text is written at run time show it as plain text.
    for (QLabel *label : {m_ProcInfo, m_lblVersion, m_lblSetfile})
        label->setTextFormat(Qt::PlainText);

    QFont italic = m_ProcInfo->font();
    italic.setItalic(true);
    m_ProcInfo->setFont(italic);
}
