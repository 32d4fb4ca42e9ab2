#pragma once
// The product's web page: opened by the Help menu and the update notice; the update check
// reads its two small files from the page's "files/" folder.

#include <QUrl>

QUrl productPage();
// Points the product page elsewhere (tests use a local server); an empty URL restores it.
void setProductPageForTesting(const QUrl &url);
