/*
 * Adapts the main form to the frame's view interface. The constructor relays the form's signals as
 * the adapter's own. The command methods sort each id into edit, group, message or single commands
 * and hand it to the matching method of the form. All three test the kinds in the same order, so
 * an id that fits several kinds is treated as the first kind that matches. The remaining methods
 * pass straight through to the form.
 */
#include "gui/app/MainViewAdapter.h"

#include "gui/widgets/CommandIds.h"
#include "gui/view/MainView.h"

namespace quorvel {

// Each connection relays one of the form's signals unchanged, so the frame listens only to this
// adapter and never to the form directly.
MainViewAdapter::MainViewAdapter(CZx20View* view) : m_view(view) {
    connect(view, &CZx20View::statusMessage, this, &FrameView::statusMessage);
    connect(view, &CZx20View::startupNotice, this, &FrameView::startupNotice);
    connect(view, &CZx20View::elapsedText, this, &FrameView::elapsedText);
    connect(view, &CZx20View::countDisplayChanged, this, &FrameView::countDisplayChanged);
    connect(view, &CZx20View::firstUpdateDone, this, &FrameView::firstUpdateDone);
    connect(view, &CZx20View::addSenderGroupsChanged, this, &FrameView::addSenderGroupsChanged);
    connect(view, &CZx20View::popUpRequested, this, &FrameView::popUpRequested);
    connect(view, &CZx20View::minimizeRequested, this, &FrameView::minimizeRequested);
    connect(view, &CZx20View::commandStatesChanged, this, &FrameView::commandStatesChanged);
    // The count display follows every change of the messages held and of the one shown.
    connect(view, &CZx20View::countDisplayChanged, this, &FrameView::commandStatesChanged);
}

QWidget* MainViewAdapter::widget() { return m_view; }

bool MainViewAdapter::isEditCommand(int commandId) {
    using namespace command;
    return commandId == Undo || commandId == Cut || commandId == Copy || commandId == Paste || commandId == SelectAll;
}

bool MainViewAdapter::isGroupCommand(int commandId) const {
    // Group ids form a block starting at command::FirstGroup whose upper end moves with the form's
    // groupIdCount, so adding or removing groups changes which ids count.
    return commandId >= command::FirstGroup && commandId <= command::FirstGroup + m_view->groupIdCount();
}

bool MainViewAdapter::handlesCommand(int commandId) const {
    return isEditCommand(commandId) || isGroupCommand(commandId) || CZx20View::isMessageCommand(commandId) ||
           commandId == command::PopUpOnReceipt || commandId == command::VisitWebSite;
}

bool MainViewAdapter::isCommandEnabled(int commandId) const {
    if (isEditCommand(commandId))
        return m_view->isEditCommandEnabled(commandId);
    if (isGroupCommand(commandId))
        return m_view->currentMessage() > 0;
    if (CZx20View::isMessageCommand(commandId))
        return m_view->isMessageCommandEnabled(commandId);
    if (commandId == command::VisitWebSite)
        return m_view->hasWebSite();
    // Of the ids left here, handlesCommand is true only for PopUpOnReceipt, which is therefore
    // always enabled, and false for every id this adapter does not handle.
    return handlesCommand(commandId);
}

void MainViewAdapter::runCommand(int commandId) {
    if (isEditCommand(commandId))
        m_view->runEditCommand(commandId);
    else if (isGroupCommand(commandId))
        m_view->onGroupCommand(commandId);
    else if (CZx20View::isMessageCommand(commandId))
        m_view->runMessageCommand(commandId);
    else if (commandId == command::PopUpOnReceipt)
        m_view->togglePopup();
    else if (commandId == command::VisitWebSite)
        m_view->visitWebSite();
}

bool MainViewAdapter::popupOnReceipt() const { return m_view->popupOnReceipt(); }
void MainViewAdapter::stopElapsedTimer(SendRequestId requestId) { m_view->stopElapsedTimer(requestId); }
void MainViewAdapter::endSplitDrag() { m_view->endSplitDrag(); }
void MainViewAdapter::reloadSettings() { m_view->reloadSettings(); }
void MainViewAdapter::reloadDestinations() { m_view->reloadDestinations(); }
// The form's arrival desk serves as the sink, shared with the caller through the returned pointer.
std::shared_ptr<ArrivalSink> MainViewAdapter::arrivalSink() { return m_view->arrivalDesk(); }

}  // namespace quorvel
