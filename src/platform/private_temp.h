#pragma once
// A folder for temporary files that only the current user can enter: made (mode 0700)
// under `base` at start-up. A folder already there is used only when it is a real folder
// (not a link) owned by this user; otherwise a fresh uniquely named one is made.

#include <QString>

// The folder's path with a trailing slash, or empty when none could be made.
QString makePrivateTempFolder(const QString &base);
