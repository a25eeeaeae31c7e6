#pragma once
// The dialog shown when the manual cannot be shown: where to get what shows help pages,
// and, below, what is missing on this computer.
#include <QDialog>

class QLabel;

namespace quorvel {

class HyperlinkLabel;

class HtmlHelpMissingDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kBrowserAddress;
    static const QString kHelpRuntimeAddress;

    // reason says what is missing here; empty leaves the line out.
    explicit HtmlHelpMissingDialog(const QString& reason, QWidget* parent = nullptr);

    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

}  // namespace quorvel
