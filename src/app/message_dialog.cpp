#include "app/message_dialog.h"

#include "app/app.h"
#include "app/app_pictures.h"
#include "app/menu_bar.h"
#include "app/message_text.h"
#include "platform/modal.h"
#include "platform/test_seams.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <optional>

namespace {
QPointer<Message> s_current;
QPointer<QWidget> s_owner;

// The least room the text is given: the label's size in the dialog's design.
constexpr QSize kLeastTextSize(318, 87);

bool isMode(const QString &mode, QChar letter)
{
    return mode.compare(QString(letter), Qt::CaseInsensitive) == 0;
}

// The keys that move through a long text, wherever the focus is in the dialog: the text
// takes no focus of its own, so OK keeps Return and the focus stays where it is shown.
std::optional<QAbstractSlider::SliderAction> scrollActionFor(int key)
{
    switch (key) {
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}
} // namespace

Message *Message::instance()
{
    if (!s_current)
        s_current = new Message();
    return s_current;
}

Message *Message::current() { return s_current; }

void Message::closeIfOpen()
{
    if (s_current)
        s_current->finish();
}

Message *Message::noticeInstance()
{
    // An open message keeps its window; the notice gets a window of its own.
    if (s_current && s_current->isVisible() && !s_current->isNotice())
        s_current = new Message();
    return instance();
}

void Message::hideFirstButton() { noticeInstance()->m_button1->setVisible(false); }

void Message::setOwner(QWidget *window) { s_owner = window; }

QWidget *Message::owner() { return s_owner; }

void Message::showNoticeProgress(const QString &position)
{
    Message *notice = s_current;
    if (!notice || !notice->isNotice())
        return;
    notice->m_text->setText(notice->m_noticeText + QLatin1Char('\n') + position);
    notice->fitToText();
}

Message::Message()
{
    setObjectName(QStringLiteral("Message"));
    setWindowTitle(QStringLiteral("Tarvelin"));
    // Answered only with its buttons: a title bar without close, minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);

    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(MenuBar1::build(this));
    outer->setContentsMargins(20, 24, 20, 20);

    auto *row = new QHBoxLayout();
    m_canvas = new QLabel(this);
    m_canvas->setObjectName(QStringLiteral("Canvas1"));
    m_canvas->setFixedSize(64, 64);
    m_canvas->setFocusPolicy(Qt::NoFocus);
    m_canvas->setPixmap(iconrondklein());
    m_canvas->setScaledContents(true);
    row->addWidget(m_canvas, 0, Qt::AlignTop);
    row->addSpacing(23);

    // The text follows the palette (readable in a dark appearance) and scrolls, so a long
    // problem list is never cut off; a long word wraps inside itself. It takes no focus: OK
    // keeps it, and the dialog scrolls the text for the keys that move through it.
    m_text = new MessageText(this);
    m_text->setObjectName(QStringLiteral("StaticText1"));
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setMinimumSize(kLeastTextSize);
    row->addWidget(m_text, 1);
    outer->addLayout(row, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_button2 = new QPushButton(App::ltCancel(), this);
    m_button2->setObjectName(QStringLiteral("PushButton2"));
    m_button2->setMinimumWidth(90);
    m_button2->setAutoDefault(false);
    m_button2->setVisible(false);
    m_button2->setEnabled(false);
    m_button1 = new QPushButton(QStringLiteral("OK"), this);
    m_button1->setObjectName(QStringLiteral("PushButton1"));
    m_button1->setMinimumWidth(80);
    m_button1->setDefault(true);
    buttons->addWidget(m_button2);
    buttons->addWidget(m_button1);
    outer->addLayout(buttons);

    m_button1->installEventFilter(this);
    m_button2->installEventFilter(this);
    connect(m_button1, &QPushButton::clicked, this, &Message::PushButton1_Pressed);
    connect(m_button2, &QPushButton::clicked, this, &Message::PushButton2_Pressed);
    resize(445, 170);
}

void Message::prepare(const QString &text, const QString &mode)
{
    // The text is laid out at the width the dialog's layout gives it.
    layout()->activate();
    // Callers break lines with a carriage return; the text takes every kind of line break.
    m_text->setText(text);
    m_question = isMode(mode, QLatin1Char('C'));
    m_notice = isMode(mode, QLatin1Char('P'));
    m_noticeText = m_notice ? text : QString();
    m_button2->setVisible(m_question);
    m_button2->setEnabled(m_question);
    fitToText();
}

void Message::fitToText()
{
    // Grow with the text up to most of the screen; beyond that the text scrolls. Only as many
    // lines are measured as could fill that height.
    int maxHeight = 600;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        maxHeight = screen->availableGeometry().height() * 3 / 4;
    layout()->activate();
    const int textHeight = m_text->heightFor(m_text->width(), maxHeight);
    const int wanted = std::max(170, std::min(maxHeight, textHeight + 110));
    resize(std::max(width(), 445), wanted);
}

void Message::PushButton1_Pressed()
{
    app().msgOK = 1;
    finish();
}

void Message::PushButton2_Pressed()
{
    app().msgOK = 0;
    finish();
}

void Message::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (s_current == this)
        s_current = nullptr;
    if (isVisible())
        done(QDialog::Accepted);
    hide();
    deleteLater();
}

void Message::closeEvent(QCloseEvent *event)
{
    // A question is answered with its buttons only: a request to close it (from the window
    // manager, or anything else) leaves it open.
    if (m_question && !m_finished) {
        event->ignore();
        return;
    }
    event->accept();
    finish();
}

void Message::keyPressEvent(QKeyEvent *event)
{
    // Escape answers nothing: the dialog is answered with its buttons only.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (copyByKey(*event) || scrollByKey(*event) || menuByKey(*event))
        return;
    QDialog::keyPressEvent(event);
}

void Message::contextMenuEvent(QContextMenuEvent *event)
{
    // The text takes no focus, so a request from the keyboard (the Menu key, as the platform
    // reports it) reaches the button that has it and then the dialog: it is meant for the text.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showTextMenu();
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

bool Message::menuByKey(QKeyEvent &event)
{
    const bool menuKey = event.key() == Qt::Key_Menu && event.modifiers() == Qt::NoModifier;
    const bool shiftF10 = event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10)
        return false;
    showTextMenu();
    event.accept();
    return true;
}

void Message::showTextMenu()
{
    m_text->showContextMenu(m_text->viewport()->mapToGlobal(QPoint(0, 0)));
}

bool Message::scrollByKey(QKeyEvent &event)
{
    const auto action = scrollActionFor(event.key());
    if (!action || event.modifiers() != Qt::NoModifier)
        return false;
    m_text->verticalScrollBar()->triggerAction(*action);
    event.accept();
    return true;
}

void Message::copy() const { m_text->copyAll(); }

bool Message::copyByKey(QKeyEvent &event)
{
    if (!event.matches(QKeySequence::Copy))
        return false;
    copy();
    event.accept();
    return true;
}

bool Message::eventFilter(QObject *watched, QEvent *event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && (watched == m_button1 || watched == m_button2)) {
        auto &pressed = *static_cast<QKeyEvent *>(event);
        // Ctrl+C copies the message here, in the dialog, whichever window's menu holds the
        // shortcut.
        if (event->type() == QEvent::ShortcutOverride) {
            if (!pressed.matches(QKeySequence::Copy))
                return false;
            event->accept();
            return true;
        }
        // The buttons would take the arrow keys for themselves.
        return copyByKey(pressed) || scrollByKey(pressed) || menuByKey(pressed);
    }
    return QDialog::eventFilter(watched, event);
}

void Message::showEvent(QShowEvent *event)
{
    // The dialog is answered from the keyboard as well: the button that has the focus is
    // marked from the start, not only once Tab has been pressed.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void App::showMessage(const QString &text, const QString &mode)
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);

    const bool notice = isMode(mode, QLatin1Char('P'));
    if (!notice) {
        if (const std::optional<int> answer = seams::takeMessageAnswer()) {
            seams::messagesShown().append(text);
            msgOK = *answer;
            return;
        }
    }

    // A message asked for while another is open (the progress notice, or a message waiting
    // for its answer) gets a window of its own: the open one keeps its text, its buttons and
    // its answer, and the new one always has a button.
    Message *dialog = notice ? Message::noticeInstance() : Message::instance();
    if (!notice && dialog->isVisible())
        dialog = new Message();
    dialog->prepare(text, mode);
    keepAbove(*dialog, s_owner);
    if (notice) {
        dialog->show();
        return;
    }
    dialog->m_button1->setVisible(true);
    dialog->m_button1->setEnabled(true);
    dialog->m_button1->setFocus();
    QPointer<Message> guard(dialog);
    execModal(*dialog);
    if (guard) {
        // Only when the application quits under an open question: it counts as not agreed.
        if (!guard->m_finished && guard->m_question)
            msgOK = 0;
        guard->finish();
    }
}
