/*
 * Serves the map page from the application's resources through a URL scheme of its own.
 * registerMapScheme declares the scheme to the engine and installMapSchemeHandler puts the handler
 * on the default profile; each runs its body once, guarded by a static flag. The handler answers
 * only GET requests on the application's host whose path is on the allow-list, with the file's
 * bytes and a MIME type taken from its extension.
 */
#include "mainwindow/map_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

// Kept outside the anonymous namespace, since Q_INIT_RESOURCE cannot be used inside a namespace.
static void initMapPageResources() { Q_INIT_RESOURCE(map_page); }

namespace {

const QByteArray kScheme = QByteArrayLiteral("tarvelin-map");
const QString kHost = QStringLiteral("app");

// Path on the page's host -> file in the resources.
const QList<QPair<QString, QString>> &allowList()
{
    // Paths are compared exactly, so "/leaflet/../leaflet/leaflet.js" or a path with a trailing
    // slash is not found.
    static const QList<QPair<QString, QString>> files = {
        {QStringLiteral("/tarvelingeo_v6.html"), QStringLiteral(":/map/tarvelingeo_v6.html")},
        {QStringLiteral("/leaflet/leaflet.js"), QStringLiteral(":/map/leaflet/leaflet.js")},
        {QStringLiteral("/leaflet/leaflet.css"), QStringLiteral(":/map/leaflet/leaflet.css")},
        {QStringLiteral("/leaflet/images/marker-icon.png"), QStringLiteral(":/map/leaflet/images/marker-icon.png")},
        {QStringLiteral("/leaflet/images/marker-icon-2x.png"), QStringLiteral(":/map/leaflet/images/marker-icon-2x.png")},
        {QStringLiteral("/leaflet/images/marker-shadow.png"), QStringLiteral(":/map/leaflet/images/marker-shadow.png")},
        {QStringLiteral("/leaflet/images/layers.png"), QStringLiteral(":/map/leaflet/images/layers.png")},
        {QStringLiteral("/leaflet/images/layers-2x.png"), QStringLiteral(":/map/leaflet/images/layers-2x.png")},
    };
    return files;
}

class MapSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        // A request with another method or for another host is denied; a request on the right host
        // with an unknown path is reported as not found further down.
        if (job->requestMethod() != QByteArrayLiteral("GET") || !isMapPageUrl(url)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString resource = mapResourceFor(url.path());
        QFile file(resource);
        // An empty resource name means the path is off the list, so the file is never opened for
        // it.
        if (resource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The buffer is a child of the job, so it is deleted along with the job.
        auto *buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        buffer->open(QIODevice::ReadOnly);
        // The type comes from the name alone, so ".css" gives text/css and ".png" gives image/png
        // without the file's contents being read.
        const QByteArray type = QMimeDatabase().mimeTypeForFile(resource, QMimeDatabase::MatchExtension).name().toLatin1();
        job->reply(type, buffer);
    }
};

} // namespace

void registerMapScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that the page may ask the map servers over HTTPS without mixed-content blocks.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void installMapSchemeHandler()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initMapPageResources();
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    // The handler is a child of the profile, so it lives exactly as long as the profile does.
    profile->installUrlSchemeHandler(kScheme, new MapSchemeHandler(profile));
}

bool isMapPageUrl(const QUrl &url)
{
    // The path is not checked here; requestStarted checks it against the allow-list.
    return url.scheme() == QLatin1String(kScheme) && url.host() == kHost;
}

QString mapPageBase()
{
    // Ends with "?", so mapPageAddress appends the query directly.
    return QString::fromLatin1(kScheme) + QStringLiteral("://") + kHost + QStringLiteral("/tarvelingeo_v6.html?");
}

QString mapResourceFor(const QString &path)
{
    for (const auto &[allowed, resource] : allowList())
        if (path == allowed)
            return resource;
    return {};
}
