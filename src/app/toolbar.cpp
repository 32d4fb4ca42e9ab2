#include "app/toolbar.h"

#include "app/app_pictures.h"
#include "app/app_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QIcon>
#include <QSizePolicy>
#include <QWidget>

Toolbar1::Toolbar1(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("Toolbar11"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    tbProcess = addAction(QIcon(build1()), AppTexts::ltProcess());
    tbProcess->setObjectName(QStringLiteral("tbProcess"));
    tbStartOver = addAction(QIcon(reload()), AppTexts::ltStartOver());
    tbStartOver->setObjectName(QStringLiteral("tbStartOver"));

    // The third item has no action; it keeps the two buttons together at the left.
    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolItem2 = addWidget(spacer);
    ToolItem2->setObjectName(QStringLiteral("ToolItem2"));
    ToolItem2->setText(QStringLiteral("Untitled"));

    for (QAction *item : {tbProcess, tbStartOver}) {
        connect(item, &QAction::triggered, this, [this, item] { emit Pressed(item); });
        // A toolbar's buttons take no focus of their own; these take it from Tab only, so a
        // click leaves the keyboard in the field it was in. Space presses a focused button by
        // itself; Return and Enter are taught below.
        QWidget *shown = button(item);
        shown->setObjectName(item->objectName() + QStringLiteral("Button"));
        shown->setFocusPolicy(Qt::TabFocus);
        shown->installEventFilter(this);
    }
}

bool Toolbar1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *pressed = qobject_cast<QAbstractButton *>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (pressed && enter && plain && !key->isAutoRepeat()) {
            pressed->click();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
