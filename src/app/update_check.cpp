/*
 * Fetches two small script files from the product page one after the other, each through
 * boundedPost, and turns their texts into an optional notice with updateNotice. The version
 * request starts only from the message reply's handler. Both replies and the manager are deleted
 * later from within the handlers. The shared `finished` callback runs once the chain ends: at once
 * when there is no notice, or after the question has been answered.
 */
#include "app/update_check.h"

#include "app/app.h"
#include "app/product_page.h"
#include "platform/modal.h"
#include "app/page_in_browser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoreApplication>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// The version notice is short; a longer text is cut.
constexpr qsizetype kShownVersionChars = 20;
constexpr qsizetype kShownAnnouncementChars = 300;

// Cuts to `limit` characters and appends an ellipsis, so a 25-character text with limit 20 comes
// back as 21 characters; a text at or below the limit is returned unchanged.
QString shortened(const QString &text, qsizetype limit)
{
    return text.size() <= limit ? text : text.left(limit) + QChar(0x2026);
}

// The text between two markers (searched ignoring case), or nothing when either is missing.
std::optional<QString> between(const QString &text, const QString &start, const QString &end)
{
    const qsizetype s = text.indexOf(start, 0, Qt::CaseInsensitive);
    if (s < 0)
        return std::nullopt;
    // The end marker is searched only after the start marker, so "a[x]b" with markers "[" and "]"
    // gives "x"; an end marker found only before the start gives nothing.
    const qsizetype from = s + start.size();
    const qsizetype e = text.indexOf(end, from, Qt::CaseInsensitive);
    if (e < 0)
        return std::nullopt;
    return text.mid(from, e - from);
}

// A function-local static that starts at zero until a test sets it; zero or below means
// kUpdateRequestMs is used.
int &requestLimitOverride()
{
    static int ms = 0;
    return ms;
}

} // namespace

void setUpdateRequestMsForTesting(int ms) { requestLimitOverride() = ms; }

double leadingDecimal(const QString &text)
{
    // White space, an optional sign, then digits with an optional point and fraction, or a point
    // with digits: "11.2beta" gives 11.2, "-3" gives -3, "v11" has no match and gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// Truncation drops further digits: "11.25" gives 112.5 and so 112; a text without a leading number
// gives 0.
qint64 versionTimesTen(const QString &version)
{
    // A hair above the product keeps "11.2" at 112 despite binary fractions.
    return static_cast<qint64>(std::trunc(leadingDecimal(version) * 10.0 + 1e-9));
}

std::optional<QString> updateNotice(const QString &messageFile, const QString &versionFile,
                                    const QString &runningVersion)
{
    // A missing marker, or the empty text updateReplyText gives for a failed reply, yields no
    // notice.
    const std::optional<QString> version = between(versionFile, QStringLiteral("ite('v"), QStringLiteral("');"));
    if (!version)
        return std::nullopt;
    const qint64 running = versionTimesTen(runningVersion);
    // The announced value is scaled but not truncated: running "11.2" (112) against announced
    // "11.25" gives 112.5, so a notice; announced "11.2" gives 112 and no notice.
    if (!(leadingDecimal(*version) * 10.0 > static_cast<double>(running) + 1e-9))
        return std::nullopt;

    QString notice = App::ltNewVersion();
    // Only the first "%v" is replaced; a text without it is kept as it is.
    const qsizetype at = notice.indexOf(QStringLiteral("%v"));
    if (at >= 0)
        notice.replace(at, 2, shortened(*version, kShownVersionChars));
    const QString announcement =
        between(messageFile, QStringLiteral("ite(\""), QStringLiteral("\");")).value_or(QString());
    // The announcement needs more than five characters and is added, after a carriage return, only
    // while the running version times ten is below 100.
    if (announcement.size() > 5 && running < 100)
        notice += QLatin1Char('\r') + shortened(announcement, kShownAnnouncementChars);
    return notice;
}

QNetworkReply *boundedPost(QNetworkAccessManager &manager, const QUrl &url)
{
    QNetworkReply *reply = manager.post(QNetworkRequest(url), QByteArray());
    // A total limit: a server that trickles bytes must not keep the check alive.
    const int limit = requestLimitOverride() > 0 ? requestLimitOverride() : kUpdateRequestMs;
    // The timer is a child of the reply, so it goes with the reply if the reply is deleted first.
    QTimer::singleShot(limit, Qt::PreciseTimer, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    const auto tooLarge = [reply](qint64 received, qint64 total) {
        // Either the announced total or the bytes received past the bound end the reply; readyRead
        // passes -1 as the total, so only the waiting bytes count there.
        if ((received > kUpdateReplyBytes || total > kUpdateReplyBytes) && reply->isRunning())
            reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, tooLarge);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, tooLarge] { tooLarge(reply->bytesAvailable(), -1); });
    return reply;
}

QString updateReplyText(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return QString();
    // Reads one byte beyond the bound, so a larger body is told apart from one exactly at it.
    const QByteArray body = reply->read(kUpdateReplyBytes + 1);
    return body.size() > kUpdateReplyBytes ? QString() : QString::fromUtf8(body);
}

void startUpdateCheck(std::function<void()> finished)
{
    app().appVersion = versionTimesTen(App::Version());

    auto *manager = new QNetworkAccessManager();
    // Held in a shared pointer so every copy of `finish` in the nested handlers calls the same
    // callback; an empty callback is skipped.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    const auto address = [](const char *file) {
        return productPage().resolved(QUrl(QStringLiteral("files/") + QLatin1String(file)));
    };
    const auto finish = [done] {
        if (*done)
            (*done)();
    };

    QNetworkReply *messageReply = boundedPost(*manager, address("trv-message.js"));
    // The manager is the context of both connections, so the handlers are dropped if the manager
    // goes first; the version request starts whatever the message reply's outcome.
    QObject::connect(messageReply, &QNetworkReply::finished, manager, [=] {
        const QString messageFile = updateReplyText(messageReply);
        messageReply->deleteLater();
        QNetworkReply *versionReply = boundedPost(*manager, address("trv-version.js"));
        QObject::connect(versionReply, &QNetworkReply::finished, manager, [=] {
            const QString versionFile = updateReplyText(versionReply);
            versionReply->deleteLater();
            // deleteLater keeps the manager alive until this handler has returned.
            manager->deleteLater();
            const std::optional<QString> notice = updateNotice(messageFile, versionFile, App::Version());
            if (!notice) {
                finish();
                return;
            }
            // The reply comes in the background: its question waits until no modal window
            // is open, so it never lands inside another window's answer, and until no batch
            // runs, whose turns of the event loop it would otherwise hold up.
            whenNoModalWindow(qApp, [notice, finish] {
                // Runs from the event loop: nothing may escape this handler.
                try {
                    app().showMessage(*notice, QStringLiteral("C"));
                    // msgOK is read after showMessage returns; only the value 1 opens the page.
                    if (app().msgOK == 1)
                        openPageForUser(productPage());
                } catch (...) {
                }
                // Reached after the question whether it succeeded or threw.
                finish();
            }, [] { return app().isProcessing; });
        });
    });
}
