#pragma once
// The main form (CZx20View) as the frame's view: routes the frame's commands and reports
// to it and passes its signals on.
#include "gui/app/FrameView.h"

class CZx20View;

namespace quorvel {

class MainViewAdapter final : public FrameView {
    Q_OBJECT
public:
    // The frame takes the view as its central widget and owns it from then on.
    explicit MainViewAdapter(CZx20View* view);

    CZx20View* mainView() const { return m_view; }

    QWidget* widget() override;
    bool handlesCommand(int commandId) const override;
    bool isCommandEnabled(int commandId) const override;
    void runCommand(int commandId) override;
    bool popupOnReceipt() const override;
    void stopElapsedTimer(SendRequestId requestId) override;
    void endSplitDrag() override;
    void reloadSettings() override;
    void reloadDestinations() override;
    std::shared_ptr<quorvel::ArrivalSink> arrivalSink() override;

private:
    bool isGroupCommand(int commandId) const;
    static bool isEditCommand(int commandId);

    CZx20View* m_view;
};

}  // namespace quorvel
