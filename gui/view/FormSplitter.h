#pragma once
// The main view's layout: the controls placed around the split the user drags, and the two
// etched lines. The split the user chose is kept as a wish and applied where it fits.
#include <QRect>

#include "gui/view/FormLayout.h"
#include "gui/view/ViewControls.h"

class QPainter;
class QPalette;
class QPoint;
class QWidget;

namespace quorvel {

class FormSplitter {
public:
    static constexpr int kDestinationListHeight = 200;  // the box and its dropped-down list together
    static constexpr int kLeastTextLines = 3;           // what the display and compose boxes always show

    // Places the controls of view; splitPos is the display height the user chose.
    FormSplitter(QWidget* view, const ViewControls& controls, int splitPos);

    int splitPos() const { return m_nSplitPos; }
    bool dragging() const { return m_bDragging; }

    // The view is ready for its first layout, in the client area given.
    void start(const QRect& clientRect);
    void resized(const QRect& clientRect);
    // The font or style changed: the controls' sizes follow.
    void styleChanged();

    void paint(QPainter& painter, const QPalette& palette) const;
    // A press on the split starts dragging it; true when it did.
    bool press(const QPoint& point);
    // Follows the mouse; the cursor shows where a press drags the split.
    void move(const QPoint& point);
    // Ends a drag; false when there was none.
    bool endDrag();

private:
    FormLayout formLayout() const;
    void place();
    void redrawSplitBand();

    QWidget* m_view;
    ViewControls m_controls;
    int m_nSplitPos;
    bool m_bDragging = false;
    bool m_bLayoutReady = false;
    FormGeometry m_form;  // the controls' places at the last layout
    QRect m_clientRect;
};

}  // namespace quorvel
