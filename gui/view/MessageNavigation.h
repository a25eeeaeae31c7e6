#pragma once
// Moving through the held messages and deleting them. Moving brings a message into the
// display and prepares the reply to it, asking first when the compose box holds the user's
// own words; deleting removes the messages' store files with them. With "StoreAndLoad" on,
// the desk writes every accepted message to a store file of its own before it is
// acknowledged, and the files are read back into the list at start-up.
#include <QObject>
#include <QString>

#include "gui/view/ViewControls.h"

class QWidget;

namespace quorvel {

class ArrivalDesk;
class AutoAnswer;
class Clock;
class Composer;

class MessageNavigation : public QObject {
    Q_OBJECT
public:
    // Boxes are shown over view.
    MessageNavigation(const ViewControls& controls, Composer& composer, const AutoAnswer& autoAnswer, ArrivalDesk& desk,
                      const Clock& clock, QWidget* view);

    // The cached settings: the messages have store files; deleting the last one minimises.
    void setStoreAndLoad(bool storeAndLoad) { m_storeAndLoad = storeAndLoad; }
    void setMinOnDelLast(bool minOnDelLast) { m_minOnDelLast = minOnDelLast; }

    // Reads the store files back into the list, oldest first, and shows the newest, or the
    // oldest with showOldest. Files beyond what the list holds stay on disk, unread: the
    // notice returned tells of them (empty when there are none).
    QString loadStored(bool showOldest);
    // Brings held message k into the display, 1 <= k <= count.
    void showMessage(int k);
    // Brings held message k into the display as Previous and Next do: the destination and
    // the prepared reply follow it. 1 <= k <= count.
    void goTo(int k) { moveTo(k); }
    void previous();
    void next();
    void deleteCurrent();
    // Asks first.
    void discardAll();
    // Empties the list, the display and the destination (and an untouched compose box);
    // deletes the messages' store files.
    void clear();

signals:
    // The message on display changed.
    void commandStatesChanged();
    // The number of held messages changed.
    void countChanged();
    // The last message was deleted with "MinOnDelLast" on.
    void minimizeRequested();

private:
    // Shows message k and prepares the reply to it.
    void moveTo(int k);
    void prepareReply(int k);
    void clearAfterLast();

    ViewControls m_controls;
    Composer& m_composer;
    const AutoAnswer& m_autoAnswer;
    ArrivalDesk& m_desk;
    const Clock& m_clock;
    QWidget* m_view;
    bool m_storeAndLoad = false;
    bool m_minOnDelLast = false;
};

}  // namespace quorvel
