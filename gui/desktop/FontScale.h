#pragma once
// Sizes given in pixels for the desktop the window was first drawn on, an 8-point text of
// about 6 pixels a character (the average of the 52 letters) and 13 pixels a line, made to
// hold the same texts on this desktop: scaled by how much wider and taller its text is.
// A desktop with smaller text keeps the sizes as they are.
#include <QFont>
#include <QSize>

namespace quorvel::fontscale {

inline constexpr double kReferenceCharWidth = 6.0;
inline constexpr double kReferenceLineHeight = 13.0;

// How much wider and taller the font's text is than the reference; at least 1.
double widthFactor(const QFont& font);
double heightFactor(const QFont& font);

// A width or height of the reference desktop, on this desktop's general font.
int width(int referencePixels);
int height(int referencePixels);
QSize size(int referenceWidth, int referenceHeight);

}  // namespace quorvel::fontscale
