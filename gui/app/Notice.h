#pragma once
// A short notice without buttons in the middle of the screen, above the centre: it stands
// for a while and closes by itself. The windows keep painting meanwhile; the user's input
// waits until it has closed.
class QString;
class QWidget;

namespace quorvel {

void showNotice(QWidget& owner, const QString& text, int ms);

}  // namespace quorvel
