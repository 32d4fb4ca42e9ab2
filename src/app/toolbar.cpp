#include "app/toolbar.h"

#include "app/app_pictures.h"
#include "app/app_texts.h"

#include <QAction>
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

    for (QAction *item : {tbProcess, tbStartOver})
        connect(item, &QAction::triggered, this, [this, item] { emit Pressed(item); });
}
