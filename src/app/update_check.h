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

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Each request of the check ends after this long in all, and a reply larger than this is
// dropped: the two files hold a line of script each.
constexpr int kUpdateRequestMs = 5000;
constexpr qint64 kUpdateReplyBytes = 64 * 1024;

// Tests set the limit their case needs (0 puts kUpdateRequestMs back): on a busy machine even
// 127.0.0.1 can take longer to answer, and a test of the limit itself need not wait as long.
void setUpdateRequestMsForTesting(int ms);

// Posts an empty request that is aborted after kUpdateRequestMs in all, or as soon as its
// reply grows beyond kUpdateReplyBytes.
QNetworkReply *boundedPost(QNetworkAccessManager &manager, const QUrl &url);
// The reply's text, or the empty text after an error, an abort or a reply over the bound.
QString updateReplyText(QNetworkReply *reply);

// Fetches the two files without blocking start-up; when they announce a newer version,
// asks the user and opens the product page on the first button. `finished` runs at the
// end in every case (tests wait for it). Offline or on any error nothing is shown. The
// question waits until no modal window is open.
void startUpdateCheck(std::function<void()> finished = {});
