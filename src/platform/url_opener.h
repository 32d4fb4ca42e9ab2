#pragma once
// Opens an address in the user's browser without waiting for it. Every address asked for
// is also recorded (tests read urlsOpened()); a headless run opens nothing.

#include <QList>
#include <QUrl>

// False when the system found no browser to open `url` with (the desktop's opener, or the
// browser the environment names); the system then says so only on the error output.
bool openInBrowser(const QUrl &url);
QList<QUrl> &urlsOpened();

// Tests: whether a headless run finds a browser (it does unless told otherwise).
void setBrowserFoundForTesting(bool found);
