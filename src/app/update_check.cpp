#include "app/update_check.h"

#include "app/app.h"
#include "app/product_page.h"
#include "platform/url_opener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace {

constexpr int kTransferTimeoutMs = 5000;

// The text between two markers (searched ignoring case), or nothing when either is missing.
std::optional<QString> between(const QString &text, const QString &start, const QString &end)
{
    const qsizetype s = text.indexOf(start, 0, Qt::CaseInsensitive);
    if (s < 0)
        return std::nullopt;
    const qsizetype from = s + start.size();
    const qsizetype e = text.indexOf(end, from, Qt::CaseInsensitive);
    if (e < 0)
        return std::nullopt;
    return text.mid(from, e - from);
}

} // namespace

double leadingDecimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

qint64 versionTimesTen(const QString &version)
{
    // A hair above the product keeps "11.2" at 112 despite binary fractions.
    return static_cast<qint64>(std::trunc(leadingDecimal(version) * 10.0 + 1e-9));
}

std::optional<QString> updateNotice(const QString &messageFile, const QString &versionFile,
                                    const QString &runningVersion)
{
    const std::optional<QString> version = between(versionFile, QStringLiteral("ite('v"), QStringLiteral("');"));
    if (!version)
        return std::nullopt;
    const qint64 running = versionTimesTen(runningVersion);
    if (!(leadingDecimal(*version) * 10.0 > static_cast<double>(running) + 1e-9))
        return std::nullopt;

    QString notice = App::ltNewVersion();
    const qsizetype at = notice.indexOf(QStringLiteral("%v"));
    if (at >= 0)
        notice.replace(at, 2, *version);
    const QString announcement =
        between(messageFile, QStringLiteral("ite(\""), QStringLiteral("\");")).value_or(QString());
    if (announcement.size() > 5 && running < 100)
        notice += QLatin1Char('\r') + announcement;
    return notice;
}

void startUpdateCheck(std::function<void()> finished)
{
    app().appVersion = versionTimesTen(App::Version());

    auto *manager = new QNetworkAccessManager();
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    const auto request = [](const char *file) {
        QNetworkRequest r(productPage().resolved(QUrl(QStringLiteral("files/") + QLatin1String(file))));
        r.setTransferTimeout(kTransferTimeoutMs);
        return r;
    };
    const auto body = [](QNetworkReply *reply) {
        return reply->error() == QNetworkReply::NoError ? QString::fromUtf8(reply->readAll()) : QString();
    };

    QNetworkReply *messageReply = manager->post(request("trv-message.js"), QByteArray());
    QObject::connect(messageReply, &QNetworkReply::finished, manager, [=] {
        const QString messageFile = body(messageReply);
        messageReply->deleteLater();
        QNetworkReply *versionReply = manager->post(request("trv-version.js"), QByteArray());
        QObject::connect(versionReply, &QNetworkReply::finished, manager, [=] {
            const QString versionFile = body(versionReply);
            versionReply->deleteLater();
            manager->deleteLater();
            // Runs from the event loop: nothing may escape this handler.
            try {
                if (const std::optional<QString> notice = updateNotice(messageFile, versionFile, App::Version())) {
                    app().showMessage(*notice, QStringLiteral("C"));
                    if (app().msgOK == 1)
                        openInBrowser(productPage());
                }
            } catch (...) {
            }
            if (*done)
                (*done)();
        });
    });
}
