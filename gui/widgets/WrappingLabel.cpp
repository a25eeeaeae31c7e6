/*
 * Wraps its text at word boundaries, or anywhere when a word is too long, to the contents width
 * and paints the lines centred vertically. linesFor does the wrapping with QTextLayout; m_lines
 * caches its count for the current width and is refreshed by setText, resizeEvent and font
 * changes. heightFor turns a line count into a height for sizeHint, minimumSizeHint and
 * heightForWidth. paintEvent wraps again at the current width instead of using the cache.
 */
#include "gui/widgets/WrappingLabel.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace quorvel {

WrappingLabel::WrappingLabel(QWidget* parent) : QFrame(parent) {
    // The width is the layout's to give; the height follows from it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void WrappingLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    m_lines = int(linesFor(contentsRect().width()).size());
    updateGeometry();
    update();
}

QStringList WrappingLabel::shownLines() const { return linesFor(contentsRect().width()); }

QStringList WrappingLabel::linesFor(int width) const {
    // Line breaks in a text are kept; QTextLayout takes them as line separators.
    QString text = m_text;
    // CRLF is replaced first so it becomes one separator, not two.
    text.replace(QStringLiteral("\r\n"), QChar(QChar::LineSeparator)).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less lays out at an effectively unbounded width, so nothing wraps.
        line.setLineWidth(width > 0 ? width : 1e6);
        // Each line's text loses its separators and surrounding spaces, so a line ending at a
        // break or wrap point paints without a trailing gap.
        lines.append(text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

int WrappingLabel::heightFor(int lines) const {
    const QMargins margins = contentsMargins();
    // Example: 3 lines at a line spacing of 16 with top and bottom margins of 2 give 52.
    return std::max(1, lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The horizontal margins come off first so wrapping uses the same width as painting.
    return heightFor(int(linesFor(width - margins.left() - margins.right()).size()));
}

QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_text) + margins.left() + margins.right(), heightFor(m_lines)};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), heightFor(m_lines)};
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect room = contentsRect();
    const QStringList lines = linesFor(room.width());
    // The lines sit in the middle of the room the bar gives them.
    const int spacing = fontMetrics().lineSpacing();
    // A 60-pixel room holding 2 lines of 16 starts them 14 pixels down; lines taller than the room
    // start at the top.
    int top = room.top() + std::max(0, (room.height() - int(lines.size()) * spacing) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRect(room.left(), top, room.width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += spacing;
    }
}

// Another width can take another number of lines: the bar is asked for the new height.
void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int lines = int(linesFor(contentsRect().width()).size());
    // Geometry is updated only when the count changes, which avoids a relayout on every resize.
    if (lines != m_lines) {
        m_lines = lines;
        updateGeometry();
    }
}

void WrappingLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_lines = int(linesFor(contentsRect().width()).size());
        updateGeometry();
    }
}

}  // namespace quorvel
