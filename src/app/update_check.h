#pragma once
// The check for a newer version at start-up: two small files from the product page, a
// notice with two buttons when a newer version is announced.

#include <QString>
#include <functional>
#include <optional>

// The leading decimal number of a text ("11.2" -> 11.2); 0 when it does not begin with one.
double leadingDecimal(const QString &text);

// The running version times ten, truncated ("11.2" -> 112).
qint64 versionTimesTen(const QString &version);

// The notice to show, or nothing: `versionFile` must announce a version newer than
// `runningVersion` between its markers; `messageFile` may add an announcement.
std::optional<QString> updateNotice(const QString &messageFile, const QString &versionFile,
                                    const QString &runningVersion);

// Fetches the two files without blocking start-up; when they announce a newer version,
// asks the user and opens the product page on the first button. `finished` runs at the
// end in every case (tests wait for it). Offline or on any error nothing is shown.
void startUpdateCheck(std::function<void()> finished = {});
