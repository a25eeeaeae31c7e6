#include "gui/view/FormSplitter.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCursor>
#include <QPainter>
#include <QPlainTextEdit>

#include "gui/view/CDestinationCombo.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

namespace {

// The height of a text box that shows this many lines of its text.
int textBoxHeight(const QPlainTextEdit* box, int lines) {
    const int lineHeight = QFontMetrics(box->font()).lineSpacing();
    const int margin = int(std::ceil(box->document()->documentMargin()));
    const QMargins viewport = box->viewport()->contentsMargins();
    return lines * lineHeight + 2 * margin + 2 * box->frameWidth() + viewport.top() + viewport.bottom();
}

}  // namespace

FormSplitter::FormSplitter(QWidget* view, const ViewControls& controls, int splitPos)
    : m_view(view), m_controls(controls), m_nSplitPos(splitPos) {}

void FormSplitter::start(const QRect& clientRect) {
    m_clientRect = clientRect;
    m_bLayoutReady = true;
    place();
}

void FormSplitter::resized(const QRect& clientRect) {
    m_clientRect = clientRect;
    place();
}

void FormSplitter::styleChanged() {
    if (m_bLayoutReady) {
        place();
    }
}

FormLayout FormSplitter::formLayout() const {
    FormMetrics metrics;
    metrics.displayMinimum = textBoxHeight(m_controls.displayEdit, kLeastTextLines);
    metrics.composeMinimum = textBoxHeight(m_controls.composeEdit, kLeastTextLines);
    metrics.destinationHeight = m_controls.destinationCombo->sizeHint().height();
    metrics.autoAnswer = m_controls.autoAnswerCheck->sizeHint();
    metrics.sendHeight = m_controls.sendButton->sizeHint().height();
    return FormLayout(metrics);
}

void FormSplitter::place() {
    const FormLayout layout = formLayout();
    // The window may not become lower than what keeps three lines in each box.
    if (m_view->minimumHeight() != layout.minimumHeight()) {
        m_view->setMinimumHeight(layout.minimumHeight());
    }
    m_form = layout.place(m_clientRect.size(), m_nSplitPos);
    m_controls.displayEdit->setGeometry(m_form.display);
    m_controls.sendButton->setGeometry(m_form.send);
    m_controls.composeEdit->setGeometry(m_form.compose);
    m_controls.autoAnswerCheck->setGeometry(m_form.autoAnswer);
    // The box is as high as its edit field; the rest of the 200 pixels is its list.
    m_controls.destinationCombo->setGeometry(m_form.destination);
    m_controls.destinationCombo->setMaxVisibleItems(
        std::max(1, (kDestinationListHeight - m_form.destination.height()) / CDestinationCombo::kItemHeight));
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_controls.displayEdit, m_controls.sendButton, m_controls.composeEdit,
                                         m_controls.autoAnswerCheck, m_controls.destinationCombo}) {
        control->show();
        control->raise();
    }
    redrawSplitBand();
}

void FormSplitter::redrawSplitBand() {
    m_controls.autoAnswerCheck->update();
    m_view->update();
}

void FormSplitter::paint(QPainter& painter, const QPalette& palette) const {
    // Drawn in the palette's own light and dark, so the lines show on a dark theme too.
    const QColor highlight = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    // Each line is a 3-D rectangle: light at its top and left, dark at its bottom and right.
    for (const QRect& line : {m_form.firstLine, m_form.secondLine}) {
        painter.fillRect(QRect(line.left(), line.top(), line.width(), 1), highlight);
        painter.fillRect(QRect(line.left(), line.top(), 1, line.height()), highlight);
        painter.fillRect(QRect(line.left(), line.bottom(), line.width(), 1), shadow);
        painter.fillRect(QRect(line.right(), line.top(), 1, line.height()), shadow);
    }
}

bool FormSplitter::press(const QPoint& point) {
    if (!m_form.splitter.contains(point)) {
        return false;
    }
    // The press grabs the mouse for the view until the release.
    m_view->setCursor(Qt::SplitVCursor);
    m_bDragging = true;
    return true;
}

void FormSplitter::move(const QPoint& point) {
    if (m_form.splitter.contains(point) || m_bDragging) {
        m_view->setCursor(Qt::SplitVCursor);
    } else {
        m_view->unsetCursor();
    }
    if (!m_bDragging) {
        return;
    }
    // A drag beyond the boxes' least heights stops at them.
    const int y = formLayout().splitFor(point.y(), m_clientRect.height());
    if (y != m_form.split) {
        m_nSplitPos = y;
        place();
    }
}

bool FormSplitter::endDrag() {
    if (!m_bDragging) {
        return false;
    }
    m_bDragging = false;
    redrawSplitBand();
    if (!m_form.splitter.contains(m_view->mapFromGlobal(QCursor::pos()))) {
        m_view->unsetCursor();
    }
    return true;
}

}  // namespace quorvel
