#pragma once
// A label for texts that must be read whole (the status bar's message pane): a text wider
// than the label goes on in further lines, broken between words where it can be, and the
// label asks its layout for the height of the lines it needs, so nothing is ever cut.
#include <QFrame>
#include <QString>
#include <QStringList>

namespace quorvel {

class WrappingLabel : public QFrame {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines the text takes at the label's present width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text broken into lines no wider than width (one line for a width not known yet).
    QStringList linesFor(int width) const;
    int heightFor(int lines) const;

    QString m_text;
    int m_lines = 1;  // the lines asked for at the last layout
};

}  // namespace quorvel
