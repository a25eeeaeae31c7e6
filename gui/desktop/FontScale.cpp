/*
 * Scales reference pixel sizes by how much the application font's average letter width and line
 * spacing exceed 6 and 13 pixels, never by less than 1, rounding up.
 */
#include "gui/desktop/FontScale.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>

namespace quorvel::fontscale {

double widthFactor(const QFont& font) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Example: the 52 letters measuring 390 pixels average 7.5, giving a factor of 1.25, so
    // width(100) is 125.
    const double average = QFontMetricsF(font).horizontalAdvance(letters) / double(letters.size());
    return std::max(1.0, average / kReferenceCharWidth);
}

double heightFactor(const QFont& font) {
    return std::max(1.0, QFontMetricsF(font).lineSpacing() / kReferenceLineHeight);
}

int width(int referencePixels) { return int(std::ceil(referencePixels * widthFactor(QApplication::font()))); }

int height(int referencePixels) { return int(std::ceil(referencePixels * heightFactor(QApplication::font()))); }

QSize size(int referenceWidth, int referenceHeight) { return {width(referenceWidth), height(referenceHeight)}; }

}  // namespace quorvel::fontscale
