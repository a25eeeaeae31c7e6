#include "gui/view/FormLayout.h"

#include <algorithm>

namespace quorvel {

FormLayout::FormLayout(const FormMetrics& metrics) : m_metrics(metrics) {}

// The destination row grows with a taller destination box, so the box never covers the
// second line.
int FormLayout::bandHeight() const {
    return std::max(kBandHeight, kDestinationTop + m_metrics.destinationHeight + 2 * kSecondLineHeight);
}

int FormLayout::sendHeight() const { return std::max(kSendHeight, m_metrics.sendHeight); }

int FormLayout::belowSplitMinimum() const { return bandHeight() + m_metrics.composeMinimum + sendHeight(); }

int FormLayout::minimumHeight() const { return m_metrics.displayMinimum + belowSplitMinimum(); }

int FormLayout::splitFor(int wish, int clientHeight) const {
    const int lowest = clientHeight - belowSplitMinimum();
    // Where the client area is too low for both (only below the window's least size), the
    // compose box keeps its height first: it is where the user writes.
    return std::max(0, std::min(std::max(wish, m_metrics.displayMinimum), lowest));
}

FormGeometry FormLayout::place(const QSize& client, int wish) const {
    const int cx = client.width();
    const int cy = client.height();
    FormGeometry g;
    g.split = splitFor(wish, cy);
    g.bandHeight = bandHeight();
    const int send = sendHeight();
    const int destinationWidth = std::clamp(cx - kRoomRightOfDestination, 0, kDestinationMaxWidth);
    const QSize check(std::max(kAutoAnswerWidth, m_metrics.autoAnswer.width()),
                      std::max(kAutoAnswerHeight, m_metrics.autoAnswer.height()));

    g.display = QRect(0, 0, cx, g.split);
    g.send = QRect(0, cy - send, cx, send);
    g.compose = QRect(0, g.split + g.bandHeight, cx, std::max(0, cy - g.split - g.bandHeight - send));
    g.autoAnswer = QRect(QPoint(destinationWidth + 15, g.split + (g.bandHeight - check.height()) / 2), check);
    g.destination = QRect(0, g.split + kDestinationTop, destinationWidth, m_metrics.destinationHeight);
    g.splitter = QRect(0, g.split, cx, kSplitterHeight);
    // The lines reach 10 pixels past the right edge, so their right ends never show.
    g.firstLine = QRect(0, g.split, cx + 10, kFirstLineHeight);
    g.secondLine = QRect(0, g.split + g.bandHeight - kSecondLineHeight, cx + 10, kSecondLineHeight);
    return g;
}

}  // namespace quorvel
