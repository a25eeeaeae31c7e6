#pragma once
// Undo, Cut, Copy, Paste and Select All act on whichever edit field has the keyboard
// focus (a line, a text box, the edit field of a combo box), and are on only where they
// can do something there.
class QWidget;

namespace quorvel {

class EditCommands {
public:
    // The edit field the commands act on now; nullptr where the focus is on none.
    static QWidget* focusedEdit();
    // commandId is one of the edit commands of CommandIds.h; any other is never enabled.
    static bool isEnabled(int commandId);
    static void run(int commandId);
};

}  // namespace quorvel
