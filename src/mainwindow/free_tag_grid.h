#pragma once
// The operator menu of the free-tag grid blocks until the user picks; tests answer it here.

#include <QString>
#include <optional>

namespace freetags {

// The next operator menu takes `choice` instead of showing ("" = the menu was dismissed).
void scriptOperatorMenu(const QString &choice);
std::optional<QString> takeScriptedOperator();

} // namespace freetags
