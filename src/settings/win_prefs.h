#pragma once
// The preferences window: search orders and digits, default coordinates, contacts access,
// tool paths and favourite tags, on three pages. It keeps no state of its own: it is filled
// from the application object when it opens, and Save writes back. There is at most one;
// closing it ends it, so each opening shows the settings of that moment.

#include "app/menu_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <functional>

class QStringListModel;

// Each control is found by its name, every time (the window holds no copies).
#define WINPREFS_CONTROL(Type, name)                                                               \
    Type *name() const { return findChild<Type *>(QStringLiteral(#name)); }

class winPrefs : public QDialog {
    Q_OBJECT
public:
    // The single instance: made and filled on first use, again after it was closed.
    static winPrefs *instance();
    static bool exists();
    // Shows the window modally and returns once it has closed.
    int ShowModal();

    WINPREFS_CONTROL(QPushButton, PushButton1)
    WINPREFS_CONTROL(QPushButton, PushButton2)
    WINPREFS_CONTROL(QTabWidget, TabPanel1)
    WINPREFS_CONTROL(QComboBox, prefDate1)
    WINPREFS_CONTROL(QComboBox, prefDate2)
    WINPREFS_CONTROL(QComboBox, prefDate3)
    WINPREFS_CONTROL(QComboBox, prefDate4)
    WINPREFS_CONTROL(QComboBox, prefDate5)
    WINPREFS_CONTROL(QComboBox, prefDate6)
    WINPREFS_CONTROL(QComboBox, prefDate7)
    WINPREFS_CONTROL(QComboBox, prefSeq1)
    WINPREFS_CONTROL(QComboBox, prefSeq2)
    WINPREFS_CONTROL(QComboBox, prefSeq3)
    WINPREFS_CONTROL(QComboBox, prefSeq4)
    WINPREFS_CONTROL(QComboBox, prefSeq5)
    WINPREFS_CONTROL(QComboBox, prefSeq6)
    WINPREFS_CONTROL(QComboBox, prefSeq7)
    WINPREFS_CONTROL(QComboBox, prefSeq8)
    WINPREFS_CONTROL(QComboBox, prefDigits)
    WINPREFS_CONTROL(QLabel, Label1)
    WINPREFS_CONTROL(QLabel, Label2)
    WINPREFS_CONTROL(QLabel, Label3)
    WINPREFS_CONTROL(QLabel, Label4)
    WINPREFS_CONTROL(QLabel, Label5)
    WINPREFS_CONTROL(QLabel, Label6)
    WINPREFS_CONTROL(QLabel, Label7)
    WINPREFS_CONTROL(QLabel, Label8)
    WINPREFS_CONTROL(QLabel, Label9)
    WINPREFS_CONTROL(QLabel, Label10)
    WINPREFS_CONTROL(QLabel, Label11)
    WINPREFS_CONTROL(QLabel, Label12)
    WINPREFS_CONTROL(QLabel, Label13)
    WINPREFS_CONTROL(QLabel, Label14)
    WINPREFS_CONTROL(QLabel, Label15)
    WINPREFS_CONTROL(QLabel, Label16)
    WINPREFS_CONTROL(QLabel, Label17)
    WINPREFS_CONTROL(QLabel, Label18)
    WINPREFS_CONTROL(QGroupBox, GroupBox1)
    WINPREFS_CONTROL(QLineEdit, prefGeoLongitude)
    WINPREFS_CONTROL(QLabel, StaticText20)
    WINPREFS_CONTROL(QLabel, StaticText19)
    WINPREFS_CONTROL(QLineEdit, prefGeoLatitude)
    WINPREFS_CONTROL(QGroupBox, GroupBox2)
    WINPREFS_CONTROL(QCheckBox, chkAlwAdrbook)
    WINPREFS_CONTROL(QLabel, Label19)
    WINPREFS_CONTROL(QPlainTextEdit, prefOwnEXIF)
    WINPREFS_CONTROL(QTreeView, prefExiftoolTags)
    WINPREFS_CONTROL(QLabel, Label20)
    WINPREFS_CONTROL(QGroupBox, GroupBox3)
    WINPREFS_CONTROL(QLabel, StaticText21)
    WINPREFS_CONTROL(QLineEdit, EditPathExiftool)
    WINPREFS_CONTROL(QLabel, Label21)
    WINPREFS_CONTROL(QLineEdit, EditPathFfmpeg)
    WINPREFS_CONTROL(QLabel, Label22)
    WINPREFS_CONTROL(QLineEdit, EditPathLibraw)
    WINPREFS_CONTROL(QPushButton, selectExif)
    WINPREFS_CONTROL(QPushButton, selectMpeg)
    WINPREFS_CONTROL(QPushButton, selectRaw)
    WINPREFS_CONTROL(QLineEdit, prefFilterTags)

    // The items of the window's menu bar, the application's shared menus.
    MENUBAR1_ITEM_ACCESSORS
    // The item (or menu) of that name in this window's menu bar, or nullptr.
    QAction *menuItem(const QString &name) const;

    // The popups of the search orders, in order of their places.
    QList<QComboBox *> datePopups() const;
    QList<QComboBox *> numberPopups() const;

    // Event handlers.
    void PushButton1_Pressed(); // Save
    void PushButton2_Pressed(); // Cancel
    void prefExiftoolTags_DoublePressed();
    void EditPathExiftool_FocusLost();
    void EditPathFfmpeg_FocusLost();
    void EditPathLibraw_FocusLost();
    void selectExif_Pressed();
    void selectMpeg_Pressed();
    void selectRaw_Pressed();
    void prefFilterTags_Pressed();
    void prefFilterTags_FocusLost();
    void prefFilterTags_TextChanged();

    // Refills the tag list from the writable tags and the filter text.
    void filterTags();

    // Tests replace the tool search (tool 0 ExifTool, 1 ffmpeg, 2 the raw tool): it returns
    // the path of the tool found from the given path, or empty. Empty: the real search.
    using ToolDiscovery = std::function<QString(int tool, const QString &path)>;
    static void setToolDiscoveryForTesting(ToolDiscovery discovery);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit winPrefs(QWidget *parent);
    ~winPrefs() override;

    enum class Tool { Exiftool, Ffmpeg, Libraw };
    void Layout();
    void CreateControls();
    void createBodyAndOrderPage();
    void createOtherPages();
    void Event_Opening();
    void checkToolField(Tool tool, QLineEdit *field);
    void showRefusedCoordinate(QLineEdit *field);
    void selectTool(Tool tool, QLineEdit *field);
    void done(int result) override;

    QWidget *m_body = nullptr; // the window's area below its menu bar, where the controls are
    QStringListModel *m_tagModel = nullptr;
};
