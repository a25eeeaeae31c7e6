#pragma once
// A one-line label for texts that may be longer than its room (the status bar's time pane): a
// text that does not fit ends in "..." and is shown whole as the label's tool tip. It
// takes the width a layout gives it, whatever its text (a pane of fixed width is given a
// fixed size policy as well).
#include <QFrame>
#include <QString>

namespace quorvel {

class ElidingLabel : public QFrame {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // What the label shows now: the text, or its start followed by "...".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
};

}  // namespace quorvel
