#pragma once
// The "online" mark of a user whose copy answered lately, in the Address Book and in the
// destination list alike: a small dot of this green.
#include <QColor>

namespace quorvel::widgets {

inline QColor onlineMarkColor() { return QColor(0x2E, 0xA0, 0x43); }

}  // namespace quorvel::widgets
