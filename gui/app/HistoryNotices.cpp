/*
 * Turns history notices into status-bar text on the main frame. reporter gives a callable that can
 * run on any thread and queues each notice onto the application object's thread. show then puts
 * the notice on the frame there. Held and Failed texts are kept in m_shown, so a Recovered notice
 * can withdraw each of them.
 */
#include "gui/app/HistoryNotices.h"

#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "gui/app/CMainFrame.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {

HistoryNotices::HistoryNotices(CMainFrame& frame) : QObject(&frame), m_frame(frame) {}

HistoryReport HistoryNotices::reporter() {
    // The QPointer is checked when the queued call runs, so a notice that arrives after this
    // object is gone is dropped.
    return [self = QPointer<HistoryNotices>(this)](const HistoryNotice& notice) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, notice] {
                if (self)
                    self->show(notice);
            },
            Qt::QueuedConnection);
    };
}

void HistoryNotices::show(const HistoryNotice& notice) {
    const QString text = toText(notice.text);
    switch (notice.kind) {
    case HistoryNotice::Kind::Recovered:
        for (const QString& shown : std::as_const(m_shown))
            m_frame.withdrawText(shown);
        m_shown.clear();
        return;
    // An Unusable text is not kept in m_shown, so a later Recovered notice leaves it on the frame.
    case HistoryNotice::Kind::Unusable:
        m_frame.setStartupNotice(text);
        emit unusable();
        return;
    case HistoryNotice::Kind::Held:
        m_frame.setStartupNotice(text);
        m_shown.append(text);
        return;
    case HistoryNotice::Kind::Failed:
        m_frame.setReportText(text);
        m_shown.append(text);
        return;
    }
}

}  // namespace quorvel
