#pragma once
// What the history tells the user, in the main window's status bar: a file that cannot be
// used or that another program holds locked as a start-up notice, a failure to record as a
// report; each taken back from the status bar once it is over.
#include <QObject>
#include <QStringList>

#include "core/history/HistoryStartup.h"

namespace quorvel {

class CMainFrame;

class HistoryNotices : public QObject {
    Q_OBJECT
public:
    explicit HistoryNotices(CMainFrame& frame);

    // Hands a notice to this object's thread, from any thread; one that comes after this
    // object has gone is dropped.
    HistoryReport reporter();
    // Shows notice, or takes back what was shown when it tells that it is over.
    void show(const HistoryNotice& notice);

signals:
    // The history cannot be used this session: nothing will be recorded into it.
    void unusable();

private:
    CMainFrame& m_frame;
    QStringList m_shown;  // what is shown that a recovery takes back
};

}  // namespace quorvel
