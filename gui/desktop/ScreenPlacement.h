#pragma once
// Where a window goes so that the user can reach all of it: on the screen it overlaps most
// (or, lying beside every screen, the nearest one), moved inside that screen's free area
// and shrunk to fit it. A placement saved on another screen layout (a monitor removed, a
// smaller one, a larger scale) comes back on screen this way.
#include <QList>
#include <QRect>
#include <QSize>

namespace quorvel {

// frame: the window's outer rectangle, decoration included; screens: their free areas;
// minimum: the least outer size, kept even on a screen smaller than that.
QRect fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& minimum);

}  // namespace quorvel
