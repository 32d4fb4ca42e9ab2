/*
 * Builds the about dialog: controls at fixed points below its own menu bar, filled once at
 * construction by EditField1_Opening and then Event_Opening. A press on the link label reaches
 * StaticText2_MouseDown through eventFilter and leaves the window open. A press on the dialog
 * closes it, as the Close button does. openWithoutWaiting keeps at most one window opened that
 * way, shown without blocking.
 */
#include "about/win_splash.h"

#include "about/about_text.h"
#include "app/app.h"
#include "app/app_pictures.h"
#include "app/menu_bar.h"
#include "app/product_page.h"
#include "platform/appearance.h"
#include "app/page_in_browser.h"

#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// The size leaves out the menu bar, whose height is added in the constructor.
constexpr int kWidth = 614, kHeight = 560;
// Colour of the run up to the file-dates note. The other colours are for the rest of the text in a
// dark appearance and for the link in light and dark appearances.
const QColor kRedRun(0xF0, 0x40, 0x40);
const QColor kDarkText(0xAA, 0xAA, 0xAA);
const QColor kLink(0x00, 0x00, 0xFF);
const QColor kLinkDark(0x00, 0xB2, 0xEE);

// Lines are kept with carriage returns; the widgets break lines at line feeds. Both are
// one character, so positions in the text stay the same.
QString forDisplay(QString text)
{
    // Carriage return and line feed are each one character, so an offset taken from the displayed
    // text, as in EditField1_Opening, matches the composed text.
    return text.replace(QChar(13), QChar(10));
}
} // namespace

winSplash::winSplash(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winSplash"));
    setWindowTitle(App::ltAbout());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_menuBar = MenuBar1::build(this);
    // The bar's height is measured first because the window's height and every control's top
    // depend on it.
    const int bar = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, kWidth, bar);
    setFixedSize(kWidth, kHeight + bar);

    // The controls lie below the menu bar, at fixed points.
    auto at = [bar](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(left, top + bar, width, height);
    };

    m_StaticText1 = new QLabel(this);
    m_StaticText1->setObjectName(QStringLiteral("StaticText1"));
    m_StaticText1->setTextFormat(Qt::PlainText);
    m_StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    at(m_StaticText1, 278, 21, 316, 97);

    m_StaticText2 = new QLabel(App::ltWebPage(), this);
    m_StaticText2->setObjectName(QStringLiteral("StaticText2"));
    m_StaticText2->setTextFormat(Qt::PlainText);
    QFont underlined = m_StaticText2->font();
    underlined.setUnderline(true);
    m_StaticText2->setFont(underlined);
    // A QLabel gives no click signal, so this window watches the label's presses in eventFilter.
    m_StaticText2->installEventFilter(this);
    at(m_StaticText2, 432, 130, 162, 19);

    m_EditField1 = new QTextEdit(this);
    m_EditField1->setObjectName(QStringLiteral("EditField1"));
    m_EditField1->setReadOnly(true);
    m_EditField1->setAcceptRichText(false);
    m_EditField1->setTabChangesFocus(true);
    m_EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    at(m_EditField1, 20, 173, 574, 273);

    m_PushButton1 = new QPushButton(App::ltClose(), this);
    m_PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // With neither default nor auto-default, Return does not press Close; keyPressEvent also
    // ignores Return.
    m_PushButton1->setAutoDefault(false);
    m_PushButton1->setDefault(false);
    at(m_PushButton1, 504, 522, 90, 20);
    connect(m_PushButton1, &QPushButton::clicked, this, &QDialog::accept);

    m_Canvas2 = new QLabel(this);
    m_Canvas2->setObjectName(QStringLiteral("Canvas2"));
    m_Canvas2->setScaledContents(true);
    m_Canvas2->setPixmap(iconrond());
    m_Canvas2->setFocusPolicy(Qt::NoFocus);
    at(m_Canvas2, 20, 22, 128, 128);

    // The caption and the link colour do not depend on the field, so this order is not needed for
    // correctness.
    EditField1_Opening();
    Event_Opening();
}

void winSplash::openWithoutWaiting()
{
    // The QPointer turns null once the window deletes itself on close, so the next call builds a
    // new one. While the window exists, calls only bring it forward. show() returns at once even
    // though the window is application-modal.
    static QPointer<winSplash> open;
    if (!open) {
        open = new winSplash;
        open->setAttribute(Qt::WA_DeleteOnClose);
        open->setWindowModality(Qt::ApplicationModal);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

QAction *winSplash::menuItem(const QString &name) const
{
    return MenuBar1::itemIn(m_menuBar, name);
}

void winSplash::EditField1_Opening()
{
    const App &a = app();
    // Reads the tool paths and system text from the shared App when the window opens; a later
    // change to them does not reach an open window.
    const QString text = composeAboutText(
        {a.osversionText, a.pathToExiftool, a.pathTodcraw, a.pathToffmpeg, a.pathToSetfile, a.pathToGetfile});
    m_EditField1->setPlainText(forDisplay(text));

    // The run up to the note on file dates is red; the rest keeps the field's colour, grey
    // in a dark appearance and the palette's text colour otherwise.
    if (isDarkAppearance()) {
        // The palette covers the field's text colour, setTextColor covers text inserted at the
        // cursor, and the merge recolours the text that setPlainText already placed.
        QPalette palette = m_EditField1->palette();
        palette.setColor(QPalette::Text, kDarkText);
        m_EditField1->setPalette(palette);
        m_EditField1->setTextColor(kDarkText);
        QTextCursor all(m_EditField1->document());
        all.select(QTextCursor::Document);
        QTextCharFormat grey;
        grey.setForeground(kDarkText);
        all.mergeCharFormat(grey);
    }
    QTextCursor run(m_EditField1->document());
    run.setPosition(0);
    // The selection runs from 0 to the run's end; with 0 it is empty and nothing turns red. The
    // red is merged after the grey, so red wins over it in the dark appearance.
    run.setPosition(aboutRedRunLength(m_EditField1->toPlainText()), QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(kRedRun);
    run.mergeCharFormat(red);
    // Moves the caret to the top after the formatting so the field shows its first line.
    m_EditField1->moveCursor(QTextCursor::Start);
}

void winSplash::Event_Opening()
{
    m_StaticText1->setText(forDisplay(aboutCaption(App::Version(), QDate::currentDate().year())));
    QPalette palette = m_StaticText2->palette();
    palette.setColor(QPalette::WindowText, isDarkAppearance() ? kLinkDark : kLink);
    m_StaticText2->setPalette(palette);
}

bool winSplash::StaticText2_MouseDown()
{
    openPageForUser(productPage());
    // eventFilter ignores this result and always consumes the press.
    return false;
}

bool winSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_StaticText2 && event->type() == QEvent::MouseButtonPress) {
        StaticText2_MouseDown();
        return true; // the window stays open
    }
    return QDialog::eventFilter(watched, event);
}

void winSplash::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    accept();
}

void winSplash::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An ignored key is not passed to QDialog::keyPressEvent, which would close the dialog on
        // Escape.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
