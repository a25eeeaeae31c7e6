/*
 * Picks one screen for a window frame, by largest overlap or else by the smallest distance to the
 * frame's centre, then clips the size to it and clamps the position inside it.
 */
#include "gui/desktop/ScreenPlacement.h"

#include <algorithm>
#include <limits>

namespace quorvel {
namespace {

// Products are taken in long long so that large rectangles cannot overflow int.
long long overlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

// Squared distance from a point to the nearest point of a rectangle.
long long distanceSquared(const QPoint& point, const QRect& rect) {
    // A zero component when the point lies within the span. Example: rect left 0, right 99
    // (QRect's right is inclusive), point x 150: dx = max(-150, 0, 51) = 51.
    const long long dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const long long dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

// Requires a non-empty list. Starting at -1 makes the first screen win even with zero overlap;
// ties keep the earlier screen.
QRect chooseScreen(const QRect& frame, const QList<QRect>& screens) {
    QRect best = screens.front();
    long long bestOverlap = -1;
    for (const QRect& screen : screens) {
        if (const long long overlap = overlapArea(frame, screen); overlap > bestOverlap) {
            bestOverlap = overlap;
            best = screen;
        }
    }
    // Only a real overlap decides; a frame touching no screen goes to the screen nearest its
    // centre.
    if (bestOverlap > 0)
        return best;
    long long nearest = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens) {
        if (const long long distance = distanceSquared(frame.center(), screen); distance < nearest) {
            nearest = distance;
            best = screen;
        }
    }
    return best;
}

}  // namespace

QRect fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& minimum) {
    if (screens.isEmpty())
        return frame;
    const QRect screen = chooseScreen(frame, screens);
    // Clipped to the screen first, then grown to the minimum, so the minimum wins. Example:
    // 1200x900 on 1024x768 with a minimum of 400x300 gives 1024x768.
    const QSize size = frame.size().boundedTo(screen.size()).expandedTo(minimum);
    // Inside the screen; a window larger than it keeps its top left corner on it.
    const int x = std::max(screen.left(), std::min(frame.left(), screen.left() + screen.width() - size.width()));
    const int y = std::max(screen.top(), std::min(frame.top(), screen.top() + screen.height() - size.height()));
    return {QPoint(x, y), size};
}

}  // namespace quorvel
