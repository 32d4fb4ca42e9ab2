/*
 * Light or dark appearance. A value forced by tests wins; otherwise the palette's window lightness
 * below one half means dark.
 */
#include "platform/appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
std::optional<bool> &forced()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

bool isDarkAppearance()
{
    if (forced())
        return *forced();
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void setDarkAppearanceForTesting(std::optional<bool> dark) { forced() = dark; }
