#pragma once
// A web page the user asked for (the manual, the product page, a link on the map): opened
// in the user's browser, or, where the system finds no browser, a message that says so and
// names the address, which the user can copy from it.

#include <QUrl>

void openPageForUser(const QUrl &url);
