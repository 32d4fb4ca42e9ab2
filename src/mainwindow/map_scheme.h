#pragma once
// The map page ships with the application and is served from its resources through a URL
// scheme of its own: only the files on an allow-list are ever answered.

#include <QString>
#include <QStringList>

class QUrl;

// Registers the scheme with the web engine; must run before the application object exists.
void registerMapScheme();
// Installs the handler on the web engine's default profile (once).
void installMapSchemeHandler();

// Whether `url` lies on the application's own map host (any path: the handler judges it).
bool isMapPageUrl(const QUrl &url);

// The page's address up to and including the "?" that opens the query.
QString mapPageBase();

// The resource that a request's path names, or empty when the path is not on the list.
QString mapResourceFor(const QString &path);
