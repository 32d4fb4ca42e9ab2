#pragma once
// Opens an address in the user's browser without waiting for it. Every address asked for
// is also recorded (tests read urlsOpened()); a headless run opens nothing.

#include <QList>
#include <QUrl>

void openInBrowser(const QUrl &url);
QList<QUrl> &urlsOpened();
