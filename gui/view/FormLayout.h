#pragma once
// Where the main form's controls go around the split: the display box above it, then the
// destination row between two etched lines, the compose box and the Send button at the
// bottom. The split the user chose is a wish: it is applied where it fits, and moved only
// as far as needed for the display box and the compose box to keep their least heights.
#include <QRect>
#include <QSize>

namespace quorvel {

// What the controls need, measured from their fonts.
struct FormMetrics {
    int displayMinimum = 0;     // the display box's least height (three lines of text)
    int composeMinimum = 0;     // the compose box's
    int destinationHeight = 0;  // the destination box's own height, without its list
    QSize autoAnswer;           // the AutoAnswer box's wanted size
    int sendHeight = 0;         // the Send button's wanted height
};

struct FormGeometry {
    int split = 0;       // the display box's height as placed
    int bandHeight = 0;  // from the split down to the compose box: lines and destination row
    QRect display, destination, autoAnswer, compose, send;
    QRect splitter;  // where a press starts dragging the split
    // The etched lines, each drawn light at its top and dark at its bottom: the first on the
    // split, the second just above the compose box.
    QRect firstLine, secondLine;
};

class FormLayout {
public:
    static constexpr int kSplitterHeight = 5;
    static constexpr int kFirstLineHeight = 4;
    static constexpr int kSecondLineHeight = 3;
    static constexpr int kDestinationTop = 7;  // below the split
    static constexpr int kBandHeight = 40;     // lines and destination row, at the least
    static constexpr int kSendHeight = 30;
    static constexpr int kAutoAnswerWidth = 130;
    static constexpr int kAutoAnswerHeight = 15;
    static constexpr int kDestinationMaxWidth = 300;
    static constexpr int kRoomRightOfDestination = 150;  // for the AutoAnswer box

    explicit FormLayout(const FormMetrics& metrics);

    // The split for a client area of this height: the wish, kept within the least heights.
    int splitFor(int wish, int clientHeight) const;
    // The whole form for a client area of this size.
    FormGeometry place(const QSize& client, int wish) const;
    // The least client height that gives both boxes their least heights.
    int minimumHeight() const;
    int bandHeight() const;

private:
    int sendHeight() const;
    int belowSplitMinimum() const;

    FormMetrics m_metrics;
};

}  // namespace quorvel
