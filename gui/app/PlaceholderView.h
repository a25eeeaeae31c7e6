#pragma once
// A plain central view until the main form is in place: it lists the text of every
// message received and handles no commands.
#include "app/FrameView.h"

class QListWidget;

namespace quorvel {

class PlaceholderView final : public FrameView {
    Q_OBJECT
public:
    explicit PlaceholderView(QObject* parent = nullptr);
    ~PlaceholderView() override;

    QWidget* widget() override;
    bool handlesCommand(int) const override { return false; }
    bool isCommandEnabled(int) const override { return false; }
    void runCommand(int) override {}
    bool popupOnReceipt() const override { return false; }
    void stopElapsedTimer() override {}
    void endSplitDrag() override {}
    void reloadSettings() override {}
    void reloadDestinations() override {}
    void receiveMessage(const quorvel::IncomingMessage& message, bool remote) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    bool m_shown = false;
};

}  // namespace quorvel
