#pragma once
// Light or dark appearance. Qt 6.4 has no colour-scheme query, so this decides from the
// palette: a dark window background means a dark appearance. Tests can force either.

#include <optional>

bool isDarkAppearance();
void setDarkAppearanceForTesting(std::optional<bool> dark);
