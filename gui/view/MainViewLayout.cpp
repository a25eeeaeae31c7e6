// The main view's layout: the boxes placed around the split the user drags, the two etched
// lines, and Enter outside the compose box sending.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"
#include "gui/widgets/CQCoolButton.h"

namespace {

constexpr int kDestinationListHeight = 200;  // the box and its dropped-down list together
constexpr int kLeastTextLines = 3;           // what the display and compose boxes always show

// The height of a text box that shows this many lines of its text.
int textBoxHeight(const QPlainTextEdit* box, int lines) {
    const int lineHeight = QFontMetrics(box->font()).lineSpacing();
    const int margin = int(std::ceil(box->document()->documentMargin()));
    const QMargins viewport = box->viewport()->contentsMargins();
    return lines * lineHeight + 2 * margin + 2 * box->frameWidth() + viewport.top() + viewport.bottom();
}

}  // namespace

// ---- Layout and the split.

void CZx20View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_clientRect = rect();
    placeControls();
}

void CZx20View::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_bLayoutReady && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        placeControls();
    }
}

FormLayout CZx20View::formLayout() const {
    FormMetrics metrics;
    metrics.displayMinimum = textBoxHeight(m_displayEdit, kLeastTextLines);
    metrics.composeMinimum = textBoxHeight(m_composeEdit, kLeastTextLines);
    metrics.destinationHeight = m_destinationCombo->sizeHint().height();
    metrics.autoAnswer = m_autoAnswerCheck->sizeHint();
    metrics.sendHeight = m_sendButton->sizeHint().height();
    return FormLayout(metrics);
}

void CZx20View::placeControls() {
    const FormLayout layout = formLayout();
    // The window may not become lower than what keeps three lines in each box.
    if (minimumHeight() != layout.minimumHeight()) {
        setMinimumHeight(layout.minimumHeight());
    }
    m_form = layout.place(m_clientRect.size(), m_nSplitPos);
    m_displayEdit->setGeometry(m_form.display);
    m_sendButton->setGeometry(m_form.send);
    m_composeEdit->setGeometry(m_form.compose);
    m_autoAnswerCheck->setGeometry(m_form.autoAnswer);
    // The box is as high as its edit field; the rest of the 200 pixels is its list.
    m_destinationCombo->setGeometry(m_form.destination);
    m_destinationCombo->setMaxVisibleItems(
        std::max(1, (kDestinationListHeight - m_form.destination.height()) / CDestinationCombo::kItemHeight));
    for (QWidget* control : std::initializer_list<QWidget*>{m_displayEdit, m_sendButton, m_composeEdit,
                                                            m_autoAnswerCheck, m_destinationCombo}) {
        control->show();
        control->raise();
    }
    redrawSplitBand();
}

void CZx20View::redrawSplitBand() {
    m_autoAnswerCheck->update();
    update();
}

void CZx20View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn in the palette's own light and dark, so the lines show on a dark theme too.
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // Each line is a 3-D rectangle: light at its top and left, dark at its bottom and right.
    for (const QRect& line : {m_form.firstLine, m_form.secondLine}) {
        painter.fillRect(QRect(line.left(), line.top(), line.width(), 1), highlight);
        painter.fillRect(QRect(line.left(), line.top(), 1, line.height()), highlight);
        painter.fillRect(QRect(line.left(), line.bottom(), line.width(), 1), shadow);
        painter.fillRect(QRect(line.right(), line.top(), 1, line.height()), shadow);
    }
}

void CZx20View::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_form.splitter.contains(event->position().toPoint())) {
        // The press grabs the mouse for this widget until the release.
        setCursor(Qt::SplitVCursor);
        m_bDragging = true;
        return;
    }
    QWidget::mousePressEvent(event);
}

void CZx20View::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_form.splitter.contains(point) || m_bDragging) {
        setCursor(Qt::SplitVCursor);
    } else {
        unsetCursor();
    }
    if (!m_bDragging) {
        return;
    }
    // A drag beyond the boxes' least heights stops at them.
    const int y = formLayout().splitFor(point.y(), m_clientRect.height());
    if (y != m_form.split) {
        m_nSplitPos = y;
        placeControls();
    }
}

void CZx20View::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging) {
        endSplitDrag();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CZx20View::endSplitDrag() {
    if (!m_bDragging) {
        return;
    }
    m_bDragging = false;
    redrawSplitBand();
    if (!m_form.splitter.contains(mapFromGlobal(QCursor::pos()))) {
        unsetCursor();
    }
}

bool CZx20View::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && plain && !m_destinationCombo->view()->isVisible()) {
            // Enter presses the default button, and a disabled button is not pressed (in
            // auto-answer mode only Alt+Enter sends). Either way the key goes no further.
            if (m_sendButton->isEnabled()) {
                send();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
