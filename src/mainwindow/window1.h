#pragma once
// The main window: the file list, the status line and the five-page job form. The controls
// are the job: every part of the application reaches them through the accessors below on
// the single instance, and nothing keeps a copy of their values.

#include "app/menu_bar.h"
#include "mainwindow/file_list_rules.h"

#include <QMainWindow>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;
class QAction;
class QMenuBar;
class QKeyEvent;
class Toolbar1;

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // Runs an event handler so that no failure escapes to the event loop: one is told in a
    // message (after the batch, when one runs).
    static bool guarded(const std::function<bool()> &handler);
    // The single instance: created (and opened) on first use, again after it was closed.
    static Window1 *instance();
    static bool exists();

    // --- Properties used by the presets ---
    QString newSetName;
    qint64 popSelectedArtist = 0;
    qint64 popSelectedCamera = 0;
    qint64 popSelectedGeotag = 0;
    qint64 popSelectedKeywords = 0;

    // --- Control accessors (creation order) ---
    QLabel *ProcInfo() const { return m_ProcInfo; }
    Toolbar1 *Toolbar11() const { return m_Toolbar11; }
    QTabWidget *TabPanel1() const { return m_TabPanel1; }
#define WINDOW1_CONTROL(type, name, page) \
    type *name() const { return m_##name; }
#include "mainwindow/window1_controls.def"
#undef WINDOW1_CONTROL
    QLabel *lblVersion() const { return m_lblVersion; }
    QListWidget *FileList() const { return m_FileList; }

    // --- Menu-item accessors: the items of this window's menu bar, menus included ---
    MENUBAR1_ITEM_ACCESSORS
    // The item (or menu) of that name in this window's menu bar, or nullptr.
    QAction *menuItem(const QString &name) const;

    // The 101 controls in the order the window created them.
    const QList<QWidget *> &controls() const { return m_controls; }

    // The tab page (0 .. 4) that holds each page of the form.
    QWidget *page(int index) const { return m_pages.value(index); }

    // --- Methods ---
    void buildPopAdrBook();
    void buildPopSetArtist(const QString &select);
    void buildPopSetCamera(const QString &select);
    void buildPopSetGeotags(const QString &select);
    void buildPopSetKeywords(const QString &select);
    void checkDateTime();
    QString getStringNumeric(const QString &text);
    void showFileList();
    // Appends paths to the file array and shows it as showFileList would; entries already
    // listed are not looked at again.
    void addToFileList(const QStringList &paths);
    // "Number of files read : N." in the line under the list.
    void showFileCount();
    void showPreview(int row);
    QStringList updateComboBox(QComboBox *box, const QStringList &list, bool caseSensitive);

    // --- Window events ---
    void Event_Opening();
    void Event_Closing();
    // The dropped items: file URLs are taken, anything else is passed over.
    void Event_DropObject(const QList<QUrl> &items);

    // --- Handlers of this window's own commands ---
    bool FileList_KeyDown(QListWidget *list, int key, const QString &text);
    void FileList_MouseEnter(QListWidget *list);
    void FileList_MouseExit(QListWidget *list);
    void FileList_DoublePressed(QListWidget *list);
    // The toolbar's items are told apart by their object name.
    void Toolbar11_Pressed(Toolbar1 *toolbar, QAction *item);
    void TabPanel1_PanelChanged(QTabWidget *panel);
    void CheckBoxAutoFill_ValueChanged(QCheckBox *box);

    // --- Handlers of the field rules ---
    void PopupMenuDates_SelectionChanged(QComboBox *menu);
    void PopupMenuRemove_SelectionChanged(QComboBox *menu);
    void DateField_Opening(QLineEdit *field);
    void DateField_TextChanged(QLineEdit *field);
    void CheckBoxRemove_ValueChanged(QCheckBox *box);
    bool Radio_MouseDown(QRadioButton *button);
    void CheckBoxRename_ValueChanged(QCheckBox *box);
    void CheckBoxAutoFill1_ValueChanged(QCheckBox *box);
    void CheckBoxPreserve_ValueChanged(QCheckBox *box);
    void CheckBoxModifyDateFile_ValueChanged(QCheckBox *box);
    void CheckBoxCreateDateFile_ValueChanged(QCheckBox *box);
    void PopupMenuAdrBook_SelectionChanged(QComboBox *menu);
    // The fourteen recent-entry boxes. A key-down handler answers true to drop the key.
    bool RecentBox_KeyDown(QComboBox *box, QKeyEvent *key);
    void RecentBox_KeyUp(QComboBox *box, QKeyEvent *key);
    void RecentBox_FocusLost(QComboBox *box);
    // Records the box's text in its recent-entry list (Enter/Return, or leaving the box).
    void RecentBox_Commit(QComboBox *box);
    // The lens number fields take plain numbers; leaving one cleans it and completes the row.
    bool LensNumber_KeyDown(QComboBox *box, QKeyEvent *key);
    void LensNumber_FocusLost(QComboBox *box);
    // The free-tag grid: a press on a name or value edits it at once (answers whether it
    // did); a click on an operator offers the operator menu; a finished edit checks a name.
    bool EditOwnTags_CellPressed(int row, int column);
    void EditOwnTags_MouseUp(int row, int column);
    void EditOwnTags_CellAction(int row, int column);
    // Gives a row the operator `op`; with an empty `op` the user picks it from the menu.
    void OperatorCell_Choose(int row, const QString &op);

    // --- Handlers of the presets (the least the form needs until they are complete) ---
    // Runs the handler of whichever preset menu this is.
    void PresetMenu_SelectionChanged(QComboBox *menu);
    void PopupMenuArtist_SelectionChanged(QComboBox *menu);
    void PopupMenuKeywords_SelectionChanged(QComboBox *menu);
    void PopupMenuGeotag_SelectionChanged(QComboBox *menu);
    void PopupMenuCamera_SelectionChanged(QComboBox *menu);
    void EditKeyword_FocusLost(QPlainTextEdit *area);
    // Key handlers return true to swallow the key.
    bool EditKeyword_KeyDown(QPlainTextEdit *area, const QString &key);
    bool GeoLatitude_KeyDown(QLineEdit *field, const QString &key);
    bool GeoLongitude_KeyDown(QLineEdit *field, const QString &key);
    bool GeoElevation_KeyDown(QLineEdit *field, const QString &key);
    void BtnTitleCase_Pressed(QPushButton *button);
    void BtnTitleCase1_Pressed(QPushButton *button);
    void btnGeotag_Pressed(QPushButton *button);

    // The recent-entry list of the application object that belongs to a combo box.
    // Each combo box that remembers recent entries, with its list in the application object.
    QList<QPair<QComboBox *, QStringList *>> recentLists() const;
    QStringList *recentListFor(QComboBox *box) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    Window1();
    ~Window1() override;

    void forgetInstance();
    void Layout();
    void CreateControls();
    void createBodyControls();
    void createPageControls();
    void applyTexts();
    // Ties each caption to its field and names the controls that stand beside no caption.
    void nameControls();
    // Names the shift row's fields after the row's caption, which changes with the set-to fields.
    void nameShiftFields();
    void applyColours();
    void arrangeWindow();
    void arrangeGeneralInfo();
    void arrangeDatesTimes();
    void arrangeKeywordsGeotags();
    void arrangeCamera();
    void arrangeOtherTags();
    void bindEvents();
    bool takesDropNow(const QDropEvent *event) const;
    void fitFreeTagColumns();
    // The controls that Tab passes, in order: those of one page, and the whole round.
    QList<QWidget *> tabStopsOfPage(int index) const;
    QList<QWidget *> tabStops() const;
    void installToolbar();
    void installMenuBar();
    void fillFileList();

    QLabel *m_ProcInfo = nullptr;
    Toolbar1 *m_Toolbar11 = nullptr;
    QTabWidget *m_TabPanel1 = nullptr;
#define WINDOW1_CONTROL(type, name, page) type *m_##name = nullptr;
#include "mainwindow/window1_controls.def"
#undef WINDOW1_CONTROL
    QLabel *m_lblVersion = nullptr;
    QListWidget *m_FileList = nullptr;
    OrderedFileList m_fileOrder;
    QList<QWidget *> m_pages;
    QList<QWidget *> m_controls;
    bool m_acceptsDrops = false;
};
