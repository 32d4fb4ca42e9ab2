#include "app/product_page.h"

namespace {
// The one host the application talks to.
const char *const kProductPage = "https://www.tarvelin.org/products/tarvelin/";

QUrl &overridePage()
{
    static QUrl page;
    return page;
}
} // namespace

QUrl productPage()
{
    return overridePage().isEmpty() ? QUrl(QString::fromLatin1(kProductPage)) : overridePage();
}

void setProductPageForTesting(const QUrl &url) { overridePage() = url; }
