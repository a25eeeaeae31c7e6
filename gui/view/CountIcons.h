#pragma once
// The tray pictures by number of held messages: the program's icon when none is held,
// the number in yellow on a red disc for one to ten, a yellow star on the red disc for
// more than ten.
#include <QIcon>

#include "core/messages/CountDisplay.h"

namespace quorvel {

// The picture for index 0..11 (index 11 stands for more than ten messages).
QIcon drawCountIcon(int index);

}  // namespace quorvel
