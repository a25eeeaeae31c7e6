#pragma once
// The program's own fonts: the regular view font (Verdana, or what the desktop puts in its
// place) and its bold copy, shared by the main view, the Preferences pages and the mail
// dialog. The main view sets them at its first show; until then they are the desktop's own.
#include <QFont>

namespace quorvel {

class ProgramFonts {
public:
    static const QFont& regular();
    static const QFont& bold();
    // Makes font the regular font and its bold copy the bold one.
    static void set(const QFont& font);
};

}  // namespace quorvel
