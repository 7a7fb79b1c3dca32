/*
 * Asks Qt for the primary screen and judges its depth, which can be read only once a null screen
 * is ruled out: 15 passes, 8 gives a text.
 */
#include "app/DisplayCheck.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kLeastDepth = 15;

} // namespace

std::string DisplayProblem()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return "the platform \"" + QGuiApplication::platformName().toStdString() + "\" has no screen";
    const int depth = screen->depth();
    if (depth >= kLeastDepth)
        return {};
    return "the display has a colour depth of " + std::to_string(depth) + " bits; the window needs " +
           std::to_string(kLeastDepth) + " bits or more";
}
