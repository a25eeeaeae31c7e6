#pragma once
// Names shown in menus and lists where one long name must not stretch them across the
// screen: a name longer than about 60 characters keeps its start and its end with "..."
// between them. Only what is shown is shortened; callers keep the whole name for what the
// entry does and show it whole as the entry's tip.
#include <QString>

namespace quorvel::widgets {

inline constexpr int kShownNameLength = 60;

// The name, or its start, "..." and its end in at most maxLength characters. A character is
// what the user sees as one (an emoji, a letter with its accents): none is split.
QString shortenedName(const QString& name, int maxLength = kShownNameLength);

}  // namespace quorvel::widgets
