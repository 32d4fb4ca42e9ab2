#pragma once
// The main window: file list, status line and the five-page job form.

#include <QMainWindow>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // The single instance: created (and opened) on first use, again after it was closed.
    static Window1 *instance();
    static bool exists();

    void showFileList();

    QListWidget *FileList() const { return m_fileList; }
    QLabel *ProcInfo() const { return m_procInfo; }
    QPlainTextEdit *EditKeyword() const { return m_editKeyword; }
    QCheckBox *CheckBoxRemove() const { return m_checkBoxRemove; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Window1();
    ~Window1() override;

    QListWidget *m_fileList = nullptr;
    QLabel *m_procInfo = nullptr;
    QPlainTextEdit *m_editKeyword = nullptr;
    QCheckBox *m_checkBoxRemove = nullptr;
};
