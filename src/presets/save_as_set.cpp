/*
 * Asks for a preset name in a window-modal dialog of fixed size and hands the result back through
 * the main window's newSetName. The constructor places the controls at fixed points and wires Save
 * and Cancel to PushButton1_Pressed and PushButton2_Pressed. It ends with Event_Opening, which
 * clears the name box and newSetName. ShowModal either runs the dialog or plays a scripted answer
 * through the same two handlers, so the caller reads newSetName the same way after either path.
 */
#include "presets/save_as_set.h"

#include "app/app.h"
#include "app/app_pictures.h"
#include "app/menu_bar.h"
#include "app/popup_rows.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"
#include "presets/preset_records.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

SaveAsSet::SaveAsSet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveAsSet"));
    setWindowTitle(QStringLiteral("Untitled"));
    // Window modality blocks input to the parent window and its ancestors only, not to other
    // top-level windows.
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The dialog keeps the size of its contents: it cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setMenuBar(MenuBar1::build(this));
    auto *body = new QWidget(this);
    // The controls below use absolute geometry inside this 445 by 148 body, so the dialog's size
    // is the body plus the menu bar.
    body->setFixedSize(445, 148);
    outer->addWidget(body);

    m_Canvas1 = new QLabel(body);
    m_Canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_Canvas1->setGeometry(20, 24, 64, 64);
    const QPixmap icon = iconrondklein();
    // A missing picture leaves the label blank instead of scaling a null pixmap.
    if (!icon.isNull())
        m_Canvas1->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_StaticText1 = new QLabel(body);
    m_StaticText1->setObjectName(QStringLiteral("StaticText1"));
    m_StaticText1->setGeometry(107, 24, 318, 21);
    m_StaticText1->setTextFormat(Qt::PlainText);
    m_StaticText1->setWordWrap(true);
    m_StaticText1->setText(App::ltPresetName());

    m_PushButton1 = new QPushButton(App::ltSave(), body);
    m_PushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_PushButton1->setGeometry(345, 108, 80, 20);
    // Save is the default button, the one Enter presses.
    m_PushButton1->setDefault(true);
    m_PushButton1->setAutoDefault(true);

    m_PushButton2 = new QPushButton(App::ltCancel(), body);
    m_PushButton2->setObjectName(QStringLiteral("PushButton2"));
    m_PushButton2->setGeometry(243, 108, 90, 20);
    // Cancel never becomes the default when it has focus, so Enter keeps meaning Save.
    m_PushButton2->setAutoDefault(false);

    m_ComboBox1 = new QComboBox(body);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_ComboBox1->setGeometry(107, 66, 318, 20);
    m_ComboBox1->setEditable(true);
    // With no completer and no insertion, typed text is neither completed from the list nor added
    // to it, and currentText stays exactly what was typed.
    m_ComboBox1->setCompleter(nullptr);
    m_ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    popup::pickOnlyFromOpenList(m_ComboBox1);

    // Tab order as the dialog lists its controls: Save, Cancel, then the name box.
    setTabOrder(m_PushButton1, m_PushButton2);
    setTabOrder(m_PushButton2, m_ComboBox1);
    // The user types the name first: the keyboard starts in the name box.
    m_ComboBox1->setFocus(Qt::OtherFocusReason);

    connect(m_PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Pressed(); });
    connect(m_PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Pressed(); });

    Event_Opening();
}

void SaveAsSet::Event_Opening()
{
    // Index -1 selects no list entry, and the empty edit text makes a Save with nothing typed do
    // nothing.
    m_ComboBox1->setCurrentIndex(-1);
    m_ComboBox1->setEditText(QString());
    // Clearing newSetName here is what leaves it empty for the caller when the dialog is
    // cancelled.
    Window1::instance()->newSetName.clear();
}

void SaveAsSet::ShowModal()
{
    if (const std::optional<QString> answer = seams::takeTextAnswer()) {
        // An empty scripted answer stands for Cancel.
        if (answer->isEmpty()) {
            PushButton2_Pressed();
            return;
        }
        // A scripted name goes through the same checks as a typed one.
        m_ComboBox1->setEditText(*answer);
        PushButton1_Pressed();
        // A refused name leaves the dialog open; a script has no second try.
        if (result() != QDialog::Accepted)
            PushButton2_Pressed();
        return;
    }
    // The Escape key and the window's close button end the dialog as Cancel does.
    execModal(*this);
}

void SaveAsSet::PushButton1_Pressed()
{
    const QString typed = m_ComboBox1->currentText();
    if (typed.isEmpty())
        return;
    // The checks and newSetName both use the storable form of the name, which may differ from what
    // was typed.
    const QString name = storablePresetName(typed);
    if (!presetNameFitsFile(name)) {
        // The dialog stays open after the refusal so the user can change the name.
        app().showMessage(App::ltPresetNameBracket(), QString());
        return;
    }
    Window1::instance()->newSetName = name;
    // Accepting sets the result to Accepted, which the scripted path in ShowModal checks.
    accept();
}

void SaveAsSet::PushButton2_Pressed()
{
    reject();
}
