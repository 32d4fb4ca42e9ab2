#include "about/win_splash.h"

#include "app/app.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

winSplash::winSplash(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winSplash"));
    setWindowTitle(App::ltAbout());
    auto *layout = new QVBoxLayout(this);
    auto *close = new QPushButton(App::ltClose(), this);
    close->setObjectName(QStringLiteral("PushButton1"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(sizeHint());
}

void winSplash::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    accept();
}
