#pragma once
// Driving a running copy from outside, for tests that run the real program: through the
// single-copy channel, "send" followed by {"destination": ..., "text": ...} types both into
// the window's boxes and presses Send, as a user would; "state" answers, as one line of
// JSON, what the window shows: caption, tray tip and icon (a PNG, base64), the status
// pane, the destination, compose and display boxes, the held messages, the auto-answer
// mode and the open message boxes (title and text). "compose" followed by
// {"destination": ..., "text": ...} fills those of the two boxes given without sending;
// "autoanswer" followed by {"on": true or false} switches the mode with the AutoAnswer box;
// "dismiss" closes the open message boxes with their default buttons; "peers" answers
// {"answering": ..., "peers": [{"systemName", "fullName", "address", "port"}...]}, the
// copies discovery lists ("peers probe" asks the network first); "exit" chooses Exit as
// the menu does, after answering. Only the test
// build quorvel-messenger-test has this; the installed program takes none of it.
#include <QByteArray>

namespace quorvel {

class CMainFrame;
class SingleCopyChannel;

// Has channel hand its commands to frame's window.
void offerRemoteControl(SingleCopyChannel& channel, CMainFrame& frame);

// The answer to one command line: "ok" once a send is under way, the state, or why not.
QByteArray runRemoteCommand(CMainFrame& frame, const QByteArray& line);

}  // namespace quorvel
