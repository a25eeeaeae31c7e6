#pragma once
// A clickable address: a text label drawn in the link colour and underlined, with the
// address as its tool tip. A click opens the address with the desktop's programs; from the
// keyboard Space or Enter opens it only once Tab has brought the focus to the label, which
// then shows a focus frame. Focus that arrived any other way (the window opening) leaves
// Enter to the dialog's default button. Once opening worked the label shows the visited
// colour, otherwise it beeps and says why in a box.
#include <QColor>
#include <QLabel>

namespace quorvel {

class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    static const QColor kLinkColour;     // RGB 0, 0, 238
    static const QColor kVisitedColour;  // RGB 85, 26, 139

    // A label without an address of its own opens its caption.
    explicit HyperlinkLabel(const QString& caption, QWidget* parent = nullptr);

    void setAddress(const QString& address);
    QString address() const { return m_address; }
    void setColours(const QColor& link, const QColor& visited);
    void setVisited(bool visited);
    bool visited() const { return m_visited; }
    void setUnderline(bool underline);
    bool underline() const { return m_underline; }
    // The colour the text is drawn in now.
    QColor textColour() const { return m_visited ? m_visitedColour : m_linkColour; }

    // Opens the address as a click does.
    void openAddress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_address;
    QColor m_linkColour = kLinkColour;
    QColor m_visitedColour = kVisitedColour;
    bool m_visited = false;
    bool m_underline = true;
    bool m_pressed = false;
    bool m_tabbedTo = false;  // the focus came by Tab or Shift+Tab
};

}  // namespace quorvel
