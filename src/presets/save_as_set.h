#pragma once
// The preset-name dialog: asks for the name under which the form's values are stored as a
// preset. The caller fills the name box with the names of its kind, shows the dialog and
// then reads the main window's newSetName: empty when the user cancelled, else the name.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class SaveAsSet : public QDialog {
    Q_OBJECT
public:
    // A new dialog over `parent`; its opening empties the name box and newSetName.
    explicit SaveAsSet(QWidget *parent = nullptr);

    QLabel *Canvas1() const { return m_Canvas1; }
    QLabel *StaticText1() const { return m_StaticText1; }
    QPushButton *PushButton1() const { return m_PushButton1; }
    QPushButton *PushButton2() const { return m_PushButton2; }
    QComboBox *ComboBox1() const { return m_ComboBox1; }

    // Shows the dialog modally and returns when it has closed. A scripted text answer
    // (tests) is typed into the name box and confirmed with Save, an empty one cancels.
    void ShowModal();

    void Event_Opening();
    // Save: a non-empty name becomes newSetName and closes the dialog; an empty one does
    // nothing; a name the preference file could not keep is refused with a message.
    void PushButton1_Pressed();
    // Cancel: closes the dialog; newSetName stays empty.
    void PushButton2_Pressed();

private:
    QLabel *m_Canvas1 = nullptr;
    QLabel *m_StaticText1 = nullptr;
    QPushButton *m_PushButton1 = nullptr;
    QPushButton *m_PushButton2 = nullptr;
    QComboBox *m_ComboBox1 = nullptr;
};
