/*
 * Draws a label as a link and opens its address through Shell::open. Mouse presses and releases
 * are paired into clicks, and focus events record whether Tab brought the focus. That flag decides
 * both whether keys open the address and whether paintEvent draws a focus frame. The result of
 * opening either marks the label visited or leads to a sound and a warning box.
 */
#include "gui/ui/HyperlinkLabel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "core/platform/ShellLaunch.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Shell.h"
#include "gui/desktop/Sound.h"

namespace quorvel {

const QColor HyperlinkLabel::kLinkColour = QColor(0, 0, 238);
const QColor HyperlinkLabel::kVisitedColour = QColor(85, 26, 139);

HyperlinkLabel::HyperlinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setAddress(caption);
}

void HyperlinkLabel::setAddress(const QString& address) {
    // An empty address falls back to the current caption.
    m_address = address.isEmpty() ? text() : address;
    setToolTip(m_address);
}

void HyperlinkLabel::setColours(const QColor& link, const QColor& visited) {
    m_linkColour = link;
    m_visitedColour = visited;
    // Each setter calls update() so that the next paint uses the new colour, state or underline.
    update();
}

void HyperlinkLabel::setVisited(bool visited) {
    m_visited = visited;
    update();
}

void HyperlinkLabel::setUnderline(bool underline) {
    m_underline = underline;
    update();
}

void HyperlinkLabel::openAddress() {
    // The result arrives in the callback, and only a successful launch marks the label visited.
    Shell::open(m_address, this, [this](int result) {
        if (shell::launchSucceeded(result)) {
            setVisited(true);
            return;
        }
        // An alert: where the theme has no warning sound, the default sound stands in.
        Sound::playEvent(QStringLiteral("SystemExclamation"), Sound::Fallback::DefaultSound);
        AppMessageBox::show(window(), QString::fromStdString(shell::hyperlinkFailureText(result)), {},
                            AppMessageBox::Icon::Warning);
    });
}

void HyperlinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(m_underline);
    painter.setFont(font);
    painter.setPen(textColour());
    // The text is drawn here instead of by QLabel, so the colour and underline come from this
    // class, while alignment and word wrap still follow the QLabel settings.
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(area, flags, text());
    if (hasFocus() && m_tabbedTo) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Tab brought the focus: styles that frame only keyboard focus must frame it too.
        option.state |= QStyle::State_KeyboardFocusChange;
        // The frame fits the drawn text, one pixel wider on each side, rather than the whole
        // label.
        option.rect = painter.boundingRect(area, flags, text()).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void HyperlinkLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press on the label followed by a left release still inside it;
    // releasing outside cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        openAddress();
}

void HyperlinkLabel::keyPressEvent(QKeyEvent* event) {
    // Without Tab focus, keys go to QLabel, so Enter is left to the dialog's default button.
    if (!m_tabbedTo) {
        QLabel::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        openAddress();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void HyperlinkLabel::focusInEvent(QFocusEvent* event) {
    // Only Tab and Shift+Tab count; focus from a click, from the window opening or from setFocus()
    // does not.
    m_tabbedTo = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QLabel::focusInEvent(event);
    // The repaint shows or hides the focus frame to match the new state.
    update();
}

void HyperlinkLabel::focusOutEvent(QFocusEvent* event) {
    m_tabbedTo = false;
    QLabel::focusOutEvent(event);
    update();
}

}  // namespace quorvel
