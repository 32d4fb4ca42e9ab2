/*
 * Builds and runs the map dialog: a web view with the map page and three buttons, kept as a single
 * instance in s_instance. instance() creates it and has map_Opening load an address built from the
 * settings and the main window's contact row and coordinates. The Get and Set-default buttons both
 * go through readAnswer, which evaluates a script on the page and blocks repeat presses while it
 * waits. Get writes the answer into the main window and closes the dialog; Set default stores it
 * in the settings. done clears s_instance, so the next instance() builds a fresh window.
 */
#include "mainwindow/win_geodata.h"

#include "app/app.h"
#include "app/menu_bar.h"
#include "mainwindow/map_navigation.h"
#include "mainwindow/map_request.h"
#include "mainwindow/map_scheme.h"
#include "mainwindow/page_evaluation.h"
#include "app/popup_rows.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The open window, or null. The constructor sets it; done or the destructor clears it, whichever
// runs first.
winGeodata *s_instance = nullptr;

// What the page request reads of the main window and the settings, at this moment.
MapRequestSources requestSources()
{
    MapRequestSources s;
    s.adrBook = app().adrBook;
    s.setCoords = app().setCoords;
    // Without a main window, the row and coordinates keep the defaults of MapRequestSources.
    if (Window1::exists()) {
        Window1 *w = Window1::instance();
        s.contactRow = w->PopupMenuAdrBook()->currentIndex();
        s.latitude = w->GeoLatitude()->text();
        s.longitude = w->GeoLongitude()->text();
    }
    return s;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int x, int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // All buttons share one row at y 533, height 20, below the 500-pixel map that starts at y 20.
    button->setGeometry(x, 533, width, 20);
    // Return and Escape press no button in this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

winGeodata *winGeodata::instance()
{
    if (!s_instance) {
        // The constructor has already set s_instance; map_Opening runs only here, so the page is
        // requested once per new window.
        s_instance = new winGeodata(Window1::exists() ? Window1::instance() : nullptr);
        s_instance->map_Opening(s_instance->map());
    }
    return s_instance;
}

bool winGeodata::exists() { return s_instance != nullptr; }

int winGeodata::ShowModal() { return execModal(*this); }

winGeodata::winGeodata(QWidget *parent) : QDialog(parent)
{
    s_instance = this;
    Layout();
    CreateControls();
}

winGeodata::~winGeodata()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void winGeodata::Layout()
{
    setObjectName(QStringLiteral("winGeodata"));
    // The window is deleted after it closes, and the destructor then clears s_instance if done has
    // not already.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GeoTag"));
    // A sheet: no close, minimise or maximise button; the buttons below end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Window modality is set only when there is a parent window to block.
    if (parentWidget())
        setWindowModality(Qt::WindowModal);
    m_body = MenuBar1::buildAboveFixedArea(this, QSize(640, 573));
}

void winGeodata::CreateControls()
{
    installMapSchemeHandler();
    m_BtnGet3 = makeButton(m_body, QStringLiteral("BtnGet3"), App::ltGetCoords(), 452, 168);
    m_BtnCancel3 = makeButton(m_body, QStringLiteral("BtnCancel3"), App::ltCancel(), 20, 90);
    m_BtnSetPref3 = makeButton(m_body, QStringLiteral("BtnSetPref3"), App::ltSetStartup(), 122, 180);
    m_map = new QWebEngineView(m_body);
    m_map->setObjectName(QStringLiteral("map"));
    m_map->setGeometry(20, 20, 600, 500);
    m_map->setPage(new MapPage(m_map));
    setTabOrder(m_map, m_BtnGet3);
    setTabOrder(m_BtnGet3, m_BtnCancel3);
    setTabOrder(m_BtnCancel3, m_BtnSetPref3);

    connect(m_BtnGet3, &QPushButton::clicked, this, [this] { BtnGet3_Pressed(m_BtnGet3); });
    connect(m_BtnCancel3, &QPushButton::clicked, this, [this] { BtnCancel3_Pressed(m_BtnCancel3); });
    connect(m_BtnSetPref3, &QPushButton::clicked, this, [this] { BtnSetPref3_Pressed(m_BtnSetPref3); });
    // Only failed loads are reported, with the engine's error text passed to map_Error.
    connect(m_map->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            map_Error(m_map, info.errorString());
    });
    bindEditItems();
}

void winGeodata::bindEditItems()
{
    // The shared editing items act on text fields; on the map page they act through the
    // page, while the page has the focus.
    const QList<QPair<QString, QWebEnginePage::WebAction>> items = {
        {QStringLiteral("EditCut"), QWebEnginePage::Cut},
        {QStringLiteral("EditCopy"), QWebEnginePage::Copy},
        {QStringLiteral("EditPaste"), QWebEnginePage::Paste},
        {QStringLiteral("EditSelectAll"), QWebEnginePage::SelectAll},
    };
    for (const auto &[name, action] : items)
        if (QAction *item = MenuBar1::item(name))
            connect(item, &QAction::triggered, this, [this, webAction = action] {
                // While the focus is outside the map, these items do nothing through this window.
                if (mapHasFocus())
                    m_map->triggerPageAction(webAction);
            });
    if (QAction *clear = MenuBar1::item(QStringLiteral("EditClear")))
        connect(clear, &QAction::triggered, this, [this] {
            if (!mapHasFocus())
                return;
            // The page's own delete: a Delete key sent to the focused part of the page.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            // sendEvent delivers synchronously, so a stack event that lives only for this call is
            // enough.
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        });
}

bool winGeodata::mapHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    // The focus may sit on a child widget inside the view, hence the ancestor test as well as the
    // equality test.
    return focus && (focus == m_map || m_map->isAncestorOf(focus));
}

void winGeodata::map_Opening(QWebEngineView *view)
{
    m_requested = mapPageAddress(requestSources());
    if (auto *page = qobject_cast<MapPage *>(view->page()))
        page->showPage(QUrl(m_requested));
}

void winGeodata::map_Error(QWebEngineView *, const QString &message)
{
    // When takeMessageAnswer returns true, the message is appended to messagesShown and no box
    // opens.
    if (seams::takeMessageAnswer()) {
        seams::messagesShown().append(message);
        return;
    }
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    // Plain text, so any markup in an error string is shown as written.
    box.setTextFormat(Qt::PlainText);
    execModal(box);
}

std::optional<MapAnswer> winGeodata::readAnswer()
{
    // The wait for the page runs the event loop: a second press meanwhile is ignored.
    if (m_reading)
        return std::nullopt;
    m_reading = true;
    std::optional<MapAnswer> answer = parseMapAnswer(evaluateOnPage(m_map, QStringLiteral("zzadr")));
    m_reading = false;
    // A missing answer is reported here, so the callers only return.
    if (!answer)
        app().showMessage(App::ltErrorGeo(), QString());
    return answer;
}

void winGeodata::BtnGet3_Pressed(QPushButton *)
{
    const std::optional<MapAnswer> answer = readAnswer();
    if (!answer)
        return;
    // The main window may already be gone; the dialog still closes.
    if (Window1::exists()) {
        Window1 *w = Window1::instance();
        w->GeoLatitude()->setText(answer->latitude);
        w->GeoLongitude()->setText(answer->longitude);
        // Elevation is written only when the answer has one; otherwise the field keeps its value.
        if (answer->elevation)
            w->GeoElevation()->setText(*answer->elevation);
        // An answer without an address part leaves the comment as it is.
        if (w->CheckBoxAddress()->isChecked() && answer->address)
            w->EditComment()->setPlainText(*answer->address);
    }
    // After closing, the contact menu is set to row 0 and the geotag preset to no row.
    done(QDialog::Accepted);
    if (Window1::exists()) {
        Window1 *w = Window1::instance();
        popup::select(w->PopupMenuAdrBook(), 0);
        popup::select(w->PopupMenuGeotag(), -1);
    }
}

void winGeodata::BtnSetPref3_Pressed(QPushButton *button)
{
    const std::optional<MapAnswer> answer = readAnswer();
    if (!answer)
        return;
    QStringList &coords = app().setCoords;
    // Pads the stored list so that indexes 0 and 1 exist; an empty list gets two entries before
    // they are overwritten.
    while (coords.size() < 2)
        coords << QString();
    coords[0] = answer->latitude;
    coords[1] = answer->longitude;
    // A failed write has been reported; the button stays so the user can try again.
    if (app().Preferences(QStringLiteral("S")))
        button->setEnabled(false);
}

void winGeodata::BtnCancel3_Pressed(QPushButton *) { done(QDialog::Rejected); }

void winGeodata::keyPressEvent(QKeyEvent *event)
{
    // Escape, Return and Enter are swallowed here, so QDialog neither rejects nor presses a
    // default button. Other keys go on as usual.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void winGeodata::done(int result)
{
    // A closed window is gone: the next request builds a new one.
    if (s_instance == this)
        s_instance = nullptr;
    // QDialog::done hides the window and ends ShowModal's loop with the result.
    QDialog::done(result);
}
