/*
 * Keeps the whole text and paints one line of it, cut with "..." to the contents width; the tool
 * tip carries the whole text while the shown form differs, and is recomputed whenever the text,
 * width or font changes.
 */
#include "gui/widgets/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace quorvel {

ElidingLabel::ElidingLabel(QWidget* parent) : ElidingLabel(QString(), parent) {}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : QFrame(parent), m_text(text) {
    // The Ignored horizontal policy lets layouts give any width regardless of sizeHint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    updateToolTip();
}

void ElidingLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateToolTip();
    updateGeometry();
    update();
}

QString ElidingLabel::shownText() const {
    // Status texts are single lines; a line break would not show in one.
    QString line = m_text;
    // CRLF is replaced first so it becomes one space, not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A text containing a line feed never equals this result, so updateToolTip gives it a tip even
    // when it fits.
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize ElidingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_text) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // Only the margins count in width, so the label can shrink to no text at all.
    return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    updateToolTip();
}

void ElidingLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}

// The whole text as the tip, only while it is cut.
void ElidingLabel::updateToolTip() { setToolTip(shownText() == m_text ? QString() : m_text); }

}  // namespace quorvel
