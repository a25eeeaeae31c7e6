#pragma once
// The tray pictures by number of held messages: the program's icon when none is held,
// the number in yellow on a red disc for one to ten, a yellow star on the red disc for
// more than ten.
#include <QIcon>

namespace quorvel {

inline constexpr int kCountIconCount = 12;  // indexes 0..11

// The picture for index 0..11 (index 11 stands for more than ten messages).
QIcon drawCountIcon(int index);

}  // namespace quorvel
