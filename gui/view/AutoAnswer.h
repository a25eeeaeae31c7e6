#pragma once
// The main view's auto-answer mode: while it is on, the compose box holds the answer text,
// Send is off, and the arrival desk answers every message from another machine with that
// text as it stands. The text is kept in "AutoFile.qrk" between uses.
#include <QObject>
#include <QString>

#include "gui/view/ViewControls.h"

namespace quorvel {

class ArrivalDesk;
class Composer;

class AutoAnswer : public QObject {
    Q_OBJECT
public:
    AutoAnswer(const ViewControls& controls, Composer& composer, ArrivalDesk& desk, QObject* parent);

    bool isOn() const { return m_bAutoAnswer; }
    // Switches the mode; the AutoAnswer box's own click has flipped its mark.
    void toggle();

signals:
    void statusMessage(const QString& text);

private:
    void switchOn();
    void switchOff();
    // While the mode is on, the desk answers with the box's text as it stands.
    void onComposeChanged();

    ViewControls m_controls;
    Composer& m_composer;
    ArrivalDesk& m_desk;
    bool m_bAutoAnswer = false;
};

}  // namespace quorvel
