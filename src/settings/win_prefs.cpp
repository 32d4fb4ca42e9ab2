#include "settings/win_prefs.h"

#include "app/app.h"
#include "app/tool_lookup.h"
#include "app/popup_rows.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"
#include "settings/contacts_access.h"
#include "settings/favourite_tags_grid.h"
#include "settings/preference_file.h"
#include "settings/prefs_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <exception>
#include <functional>

namespace {

winPrefs *s_instance = nullptr;

// The tag list's model: the tags as plain rows under one heading.
class TagListModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QString heading;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return heading;
        return QStringListModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QStringListModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

// Controls are placed by their positions in the window's content area; a control on a
// page or in a group box is moved by that parent's own place in the window.
void place(QWidget *w, QPoint parentOrigin, int left, int top, int width, int height)
{
    const int h = qMax(height, w->minimumSizeHint().height());
    w->setGeometry(left - parentOrigin.x(), top - parentOrigin.y(), width, h);
}

template <typename T> T *make(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint origin, int left,
                  int top, int width, int height, bool multiLine = false)
{
    auto *label = make<QLabel>(parent, name);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(multiLine);
    label->setAlignment(Qt::AlignLeft | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
    place(label, origin, left, top, width, height);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, QPoint origin,
                        int left, int top, int width, int height)
{
    auto *button = make<QPushButton>(parent, name);
    button->setText(text);
    // Return and Escape press no button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    place(button, origin, left, top, width, height);
    return button;
}

QComboBox *makePopup(QWidget *parent, const QString &name, const QStringList &rows, QPoint origin,
                     int left, int top, int width)
{
    auto *popup = new QComboBox(parent);
    popup->setObjectName(name);
    popup->addItems(rows);
    popup->setCurrentIndex(-1);
    // A search order changes only by a choice in the open list, never by a wheel passing over.
    popup::pickOnlyFromOpenList(popup);
    place(popup, origin, left, top, width, 20);
    return popup;
}

QLineEdit *makeField(QWidget *parent, const char *name, QPoint origin, int left, int top, int width)
{
    auto *field = make<QLineEdit>(parent, name);
    place(field, origin, left, top, width, 22);
    return field;
}

// No exception may leave a handler into Qt's event loop: it is reported and the handler ends.
void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        app().showMessage(App::ltError() + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()), QString());
    } catch (...) {
        app().showMessage(App::ltError(), QString());
    }
}

// Connects a signal to a handler of the window, behind the guard.
template <typename Sender, typename Signal>
void bind(Sender *sender, Signal signal, winPrefs *window, void (winPrefs::*handler)())
{
    QObject::connect(sender, signal, window, [window, handler] { guarded([=] { (window->*handler)(); }); });
}

void markField(QLineEdit *field, bool marked)
{
    if (!marked) {
        field->setPalette(QPalette());
        return;
    }
    QPalette p = field->palette();
    p.setColor(QPalette::Base, QColor(255, 0, 0));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    field->setPalette(p);
}

} // namespace

winPrefs *winPrefs::instance()
{
    if (!s_instance) {
        s_instance = new winPrefs(Window1::exists() ? Window1::instance() : nullptr);
        s_instance->Event_Opening();
    }
    return s_instance;
}

bool winPrefs::exists() { return s_instance != nullptr; }

int winPrefs::ShowModal() { return execModal(*this); }

winPrefs::winPrefs(QWidget *parent) : QDialog(parent)
{
    s_instance = this;
    Layout();
    CreateControls();
}

void winPrefs::Layout()
{
    setObjectName(QStringLiteral("winPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinimizeButtonHint);
    if (parentWidget())
        setWindowModality(Qt::WindowModal);
    m_body = MenuBar1::buildAboveFixedArea(this, QSize(700, 444));
}

QAction *winPrefs::menuItem(const QString &name) const
{
    return MenuBar1::itemIn(findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly), name);
}

winPrefs::~winPrefs()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void winPrefs::done(int result)
{
    // A closed window is gone: the next request builds a new one from the settings.
    if (s_instance == this)
        s_instance = nullptr;
    QDialog::done(result);
}

void winPrefs::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void winPrefs::CreateControls()
{
    createBodyAndOrderPage();
    createOtherPages();
}

void winPrefs::createBodyAndOrderPage()
{
    const QPoint window(0, 0);
    auto *tabs = make<QTabWidget>(m_body, "TabPanel1");
    tabs->setGeometry(20, 22, 660, 362);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    auto *page3 = new QWidget;
    tabs->addTab(page1, App::ltTab0Pref());
    tabs->addTab(page2, App::ltTab1Pref());
    tabs->addTab(page3, App::ltTab2Pref());
    tabs->setCurrentIndex(0);
    auto *cancel = makeButton(m_body, "PushButton2", App::ltCancel(), window, 20, 404, 90, 20);
    auto *save = makeButton(m_body, "PushButton1", App::ltSave(), window, 590, 404, 90, 20);
    bind(save, &QPushButton::clicked, this, &winPrefs::PushButton1_Pressed);
    bind(cancel, &QPushButton::clicked, this, &winPrefs::PushButton2_Pressed);
    setTabOrder(tabs, cancel);
    setTabOrder(cancel, save);

    const QPoint page(20 + 1, 22 + tabs->tabBar()->sizeHint().height() + 1);
    makeLabel(page1, "Label1", App::ltTab0DateOrder(), page, 63, 81, 250, 22, true);
    makeLabel(page1, "Label9", App::ltTab0NumOrder(), page, 400, 65, 208, 38, true);
    QWidget *previous = nullptr;
    auto chain = [&previous](QWidget *w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (int i = 0; i < 7; ++i) {
        const int top = 106 + 25 * i;
        makeLabel(page1, QStringLiteral("Label%1").arg(2 + i).toLatin1().constData(),
                  QString::number(i + 1), page, 42, top, 16, 20);
        // Only the last three places offer an empty row: the first four always name a tag.
        chain(makePopup(page1, QStringLiteral("prefDate%1").arg(i + 1), dateOrderRows(i >= 4), page,
                        63, top, 250));
    }
    for (int i = 0; i < 8; ++i) {
        const int top = 106 + 25 * i;
        makeLabel(page1, QStringLiteral("Label%1").arg(10 + i).toLatin1().constData(),
                  QString::number(i + 1), page, 377, top, 16, 20);
        // The first place of the image-number order always names a tag.
        chain(makePopup(page1, QStringLiteral("prefSeq%1").arg(i + 1), numberOrderRows(i >= 1), page,
                        398, top, 250));
    }
    makeLabel(page1, "Label18", App::ltTab0NumOrderDig(), page, 398, 306, 191, 20);
    chain(makePopup(page1, QStringLiteral("prefDigits"), digitRows(), page, 594, 306, 54));
}

void winPrefs::createOtherPages()
{
    QTabWidget *tabs = TabPanel1();
    QWidget *page2 = tabs->widget(1);
    QWidget *page3 = tabs->widget(2);
    const QPoint page(20 + 1, 22 + tabs->tabBar()->sizeHint().height() + 1);

    // Page 2: default coordinates, contacts, tool paths.
    auto *geo = make<QGroupBox>(page2, "GroupBox1");
    geo->setTitle(App::ltTab1GeoDefault());
    place(geo, page, 40, 75, 300, 98);
    const QPoint geoOrigin(40, 75);
    auto *longitude = makeField(geo, "prefGeoLongitude", geoOrigin, 157, 135, 163);
    makeLabel(geo, "StaticText20", App::ltTab2GeotagLon(), geoOrigin, 55, 136, 93, 20);
    makeLabel(geo, "StaticText19", App::ltTab2GeotagLat(), geoOrigin, 55, 106, 93, 20);
    auto *latitude = makeField(geo, "prefGeoLatitude", geoOrigin, 157, 104, 163);
    setTabOrder(longitude, latitude);

    auto *contacts = make<QGroupBox>(page2, "GroupBox2");
    contacts->setTitle(App::ltTab1Addr());
    place(contacts, page, 361, 75, 300, 98);
    auto *allow = make<QCheckBox>(contacts, "chkAlwAdrbook");
    allow->setText(App::ltTab1AddrAccess());
    place(allow, QPoint(361, 75), 381, 105, 203, 20);

    auto *tools = make<QGroupBox>(page2, "GroupBox3");
    tools->setTitle(App::ltPathPanel());
    place(tools, page, 40, 185, 620, 179);
    const QPoint toolsOrigin(40, 185);
    makeLabel(tools, "StaticText21", App::ltPathExiftool(), toolsOrigin, 52, 213, 393, 20);
    auto *exif = makeField(tools, "EditPathExiftool", toolsOrigin, 51, 234, 419);
    makeLabel(tools, "Label21", App::ltPathFfmpeg(), toolsOrigin, 52, 260, 402, 20);
    auto *mpeg = makeField(tools, "EditPathFfmpeg", toolsOrigin, 52, 281, 419);
    makeLabel(tools, "Label22", App::ltPathLibraw(), toolsOrigin, 52, 307, 399, 20);
    auto *raw = makeField(tools, "EditPathLibraw", toolsOrigin, 51, 328, 419);
    auto *selExif = makeButton(tools, "selectExif", App::ltSelect(), toolsOrigin, 491, 234, 149, 20);
    auto *selMpeg = makeButton(tools, "selectMpeg", App::ltSelect(), toolsOrigin, 491, 281, 149, 20);
    auto *selRaw = makeButton(tools, "selectRaw", App::ltSelect(), toolsOrigin, 491, 328, 149, 20);
    setTabOrder(exif, mpeg);
    setTabOrder(mpeg, raw);
    setTabOrder(raw, selExif);
    setTabOrder(selExif, selMpeg);
    setTabOrder(selMpeg, selRaw);
    for (QLineEdit *field : {exif, mpeg, raw})
        field->installEventFilter(this);
    bind(selExif, &QPushButton::clicked, this, &winPrefs::selectExif_Pressed);
    bind(selMpeg, &QPushButton::clicked, this, &winPrefs::selectMpeg_Pressed);
    bind(selRaw, &QPushButton::clicked, this, &winPrefs::selectRaw_Pressed);

    // Page 3: favourite tags picked from the writable tags.
    makeLabel(page3, "Label19", App::ltTab2Info(), page, 40, 60, 620, 66, true);
    auto *own = make<QPlainTextEdit>(page3, "prefOwnEXIF");
    own->setTabChangesFocus(true);
    // One tag a line, never wrapped: a line wider than the area scrolls sideways.
    own->setLineWrapMode(QPlainTextEdit::NoWrap);
    own->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(own, page, 368, 138, 292, 226);
    auto *list = make<QTreeView>(page3, "prefExiftoolTags");
    auto *model = new TagListModel(list);
    model->heading = App::ltTab2Head();
    m_tagModel = model;
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    place(list, page, 40, 161, 292, 203);
    bind(list, &QTreeView::doubleClicked, this, &winPrefs::prefExiftoolTags_DoublePressed);
    makeLabel(page3, "Label20", QStringLiteral("-->"), page, 333, 228, 33, 20);
    auto *filter = make<QLineEdit>(page3, "prefFilterTags");
    filter->setClearButtonEnabled(true);
    place(filter, page, 40, 138, 292, 22);
    filter->installEventFilter(this);
    bind(filter, &QLineEdit::returnPressed, this, &winPrefs::prefFilterTags_Pressed);
    bind(filter, &QLineEdit::textChanged, this, &winPrefs::prefFilterTags_TextChanged);
    setTabOrder(own, list);
    setTabOrder(list, filter);
}

bool winPrefs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Only the user moving on counts; a message box or a menu taking the focus for a
        // moment would otherwise check the same path again while it is being reported.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            guarded([this, watched] {
                if (watched == EditPathExiftool())
                    EditPathExiftool_FocusLost();
                else if (watched == EditPathFfmpeg())
                    EditPathFfmpeg_FocusLost();
                else if (watched == EditPathLibraw())
                    EditPathLibraw_FocusLost();
                else if (watched == prefFilterTags())
                    prefFilterTags_FocusLost();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

QList<QComboBox *> winPrefs::datePopups() const
{
    return {prefDate1(), prefDate2(), prefDate3(), prefDate4(), prefDate5(), prefDate6(), prefDate7()};
}

QList<QComboBox *> winPrefs::numberPopups() const
{
    return {prefSeq1(), prefSeq2(), prefSeq3(), prefSeq4(),
            prefSeq5(), prefSeq6(), prefSeq7(), prefSeq8()};
}

namespace {
QStringList rowsOf(const QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows << popup->itemText(i);
    return rows;
}

void selectEntry(QComboBox *popup, const QString &entry)
{
    popup->setCurrentIndex(popupRowForEntry(entry, rowsOf(popup)));
}

QString entryOf(const QComboBox *popup) { return searchOrderEntry(popup->currentIndex(), rowsOf(popup)); }
} // namespace

void winPrefs::Event_Opening()
{
    const App &a = app();
    const QList<QComboBox *> dates = datePopups();
    for (int i = 0; i < dates.size(); ++i)
        selectEntry(dates[i], a.setDates.value(i));
    const QList<QComboBox *> numbers = numberPopups();
    for (int i = 0; i < numbers.size(); ++i)
        selectEntry(numbers[i], a.setNumbers.value(i));
    selectEntry(prefDigits(), a.setDigits);
    prefGeoLatitude()->setText(a.setCoords.value(0));
    prefGeoLongitude()->setText(a.setCoords.value(1));
    chkAlwAdrbook()->setChecked(a.alwAdrbook);
    EditPathExiftool()->setText(a.pathToExiftool);
    EditPathFfmpeg()->setText(a.pathToffmpeg);
    EditPathLibraw()->setText(a.pathTodcraw);
    filterTags();
    if (!a.setOwnTags.isEmpty())
        prefOwnEXIF()->setPlainText(a.setOwnTags.join(QLatin1Char('\n')));
}

void winPrefs::filterTags()
{
    m_tagModel->setStringList(filterTagList(app().exifTags, prefFilterTags()->text()));
}

void winPrefs::prefFilterTags_Pressed() { filterTags(); }
void winPrefs::prefFilterTags_FocusLost() { filterTags(); }
void winPrefs::prefFilterTags_TextChanged() { filterTags(); }

void winPrefs::prefExiftoolTags_DoublePressed()
{
    const QModelIndex index = prefExiftoolTags()->currentIndex();
    if (!index.isValid() || !prefExiftoolTags()->selectionModel()->isSelected(index))
        return;
    QPlainTextEdit *own = prefOwnEXIF();
    own->setPlainText(appendFavouriteTag(own->toPlainText(), index.data().toString()));
}

void winPrefs::PushButton1_Pressed()
{
    App &a = app();

    // Search orders and digits: exactly seven date places and eight number places.
    // The first places never hold the last tag of their list: those stand for "CreateDate"
    // and "ImageNumber" there, and the popup shows the change.
    if (prefDate1()->currentIndex() == 9)
        prefDate1()->setCurrentIndex(1);
    if (prefSeq1()->currentIndex() == 7)
        prefSeq1()->setCurrentIndex(1);
    QStringList dates;
    for (const QComboBox *popup : datePopups())
        dates << entryOf(popup);
    a.setDates = dates;
    QStringList numbers;
    for (const QComboBox *popup : numberPopups())
        numbers << entryOf(popup);
    a.setNumbers = numbers;
    a.setDigits = entryOf(prefDigits());

    // A coordinate that is no number in range is not stored: its field is marked and the
    // window stays open, as for a tool path that finds no tool.
    QLineEdit *refusedCoordinate = nullptr;
    for (const auto &[index, field] : {std::pair{0, prefGeoLatitude()}, std::pair{1, prefGeoLongitude()}}) {
        const bool refused = storeDefaultCoordinate(a.setCoords, index, field->text()) == CoordinateField::Refused;
        markField(field, refused);
        if (refused && !refusedCoordinate)
            refusedCoordinate = field;
    }

    const QString ownText = prefOwnEXIF()->toPlainText();
    const FavouriteTagCheck tags =
        checkFavouriteTags(ownText, App::convertKeywords(ownText), a.exifTags, App::ltErrorTag());
    a.setOwnTags = tags.accepted;
    if (tags.rewriteText)
        prefOwnEXIF()->setPlainText(tags.text);

    // Contacts: the menu is rebuilt on every Save; access newly allowed while no contact can
    // be read stays allowed, and the user is told where the contacts are looked for.
    const bool previous = a.alwAdrbook;
    a.alwAdrbook = chkAlwAdrbook()->isChecked();
    rebuildContactsMenu();
    if (!previous && chkAlwAdrbook()->isChecked() && !a.alwAdrbook) {
        a.alwAdrbook = true;
        a.showMessage(App::ltMsgContacts(), QString());
    }

    if (refusedCoordinate)
        showRefusedCoordinate(refusedCoordinate);
    if (tags.failed || refusedCoordinate)
        return; // the marked fields are shown; nothing is written
    if (a.prefsFileUnreadable) {
        // The file that could not be read is left alone in this run: say so, rather than
        // close as if the settings were saved.
        a.showMessage(App::ltMsgPrefsNotWritten().arg(preferenceFilePath()), QString());
        return;
    }
    if (!a.Preferences(QStringLiteral("S")))
        return; // reported; the window stays open so nothing is lost
    accept();
    offerFavouriteTagsToGrid(a.setOwnTags);
}

void winPrefs::showRefusedCoordinate(QLineEdit *field)
{
    // The mark alone may sit on a page that is not in front, and says nothing of what the
    // field needs: the page comes forward, the field takes the focus, and a message says it.
    QTabWidget *tabs = TabPanel1();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(field))
            tabs->setCurrentIndex(i);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    const double limit = field == prefGeoLatitude() ? LatitudeLimit : LongitudeLimit;
    app().showMessage(App::ltMsgPrefsCoordinate().arg(field->text().trimmed(), QString::number(limit)), QString());
    // Back from the message, the field keeps the focus for the correction.
    field->setFocus(Qt::OtherFocusReason);
}

void winPrefs::PushButton2_Pressed() { reject(); }

namespace {
winPrefs::ToolDiscovery &discoveryForTesting()
{
    static winPrefs::ToolDiscovery discovery;
    return discovery;
}

// The same search as at start-up (stored path, then PATH, then fixed folders), but without
// its consequences: a path typed here that finds nothing must not end the application.
QString discover(int tool, const QString &path)
{
    if (discoveryForTesting())
        return discoveryForTesting()(tool, path);
    const ToolSearch search = tool == 0 ? exiftoolSearch() : tool == 1 ? ffmpegSearch() : rawToolSearch();
    return findTool(path, search, [](const QString &program) {
        return QStandardPaths::findExecutable(program);
    });
}

QString &toolPath(int tool)
{
    switch (tool) {
    case 0: return app().pathToExiftool;
    case 1: return app().pathToffmpeg;
    default: return app().pathTodcraw;
    }
}
} // namespace

void winPrefs::setToolDiscoveryForTesting(ToolDiscovery discovery)
{
    discoveryForTesting() = std::move(discovery);
}

void winPrefs::checkToolField(Tool tool, QLineEdit *field)
{
    const int t = static_cast<int>(tool);
    const QString previous = toolPath(t);
    const QString typed = field->text();
    // A path the preference file could not keep whole is never tried: it is refused like a
    // path that finds no tool, and the search goes on as it does for such a path.
    QString found = discover(t, isStorableToolPath(typed) ? typed : QString());
    if (!isStorableToolPath(found))
        found.clear();
    const ToolCheckOutcome outcome = toolCheckOutcome(!found.isEmpty(), found, typed, previous);
    toolPath(t) = outcome.storedPath;
    field->setText(outcome.fieldText);
    markField(field, outcome.marked);
}

void winPrefs::selectTool(Tool tool, QLineEdit *field)
{
    setCursor(Qt::ArrowCursor);
    QString chosen;
    if (const std::optional<QStringList> scripted = seams::takeOpenFiles())
        chosen = scripted->value(0);
    else
        chosen = QFileDialog::getOpenFileName(this);
    if (chosen.isEmpty())
        return;
    // No shell runs the tool, so the path is shown and checked as it is, unescaped.
    field->setText(chosen);
    checkToolField(tool, field);
}

void winPrefs::EditPathExiftool_FocusLost() { checkToolField(Tool::Exiftool, EditPathExiftool()); }
void winPrefs::EditPathFfmpeg_FocusLost() { checkToolField(Tool::Ffmpeg, EditPathFfmpeg()); }
void winPrefs::EditPathLibraw_FocusLost() { checkToolField(Tool::Libraw, EditPathLibraw()); }
void winPrefs::selectExif_Pressed() { selectTool(Tool::Exiftool, EditPathExiftool()); }
void winPrefs::selectMpeg_Pressed() { selectTool(Tool::Ffmpeg, EditPathFfmpeg()); }
void winPrefs::selectRaw_Pressed() { selectTool(Tool::Libraw, EditPathLibraw()); }
