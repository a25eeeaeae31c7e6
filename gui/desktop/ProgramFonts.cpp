/*
 * Holds both fonts as function-local statics, made on first use; set() replaces both at once.
 */
#include "gui/desktop/ProgramFonts.h"

namespace quorvel {

namespace {

QFont& sharedRegular() {
    static QFont font;
    return font;
}

QFont& sharedBold() {
    static QFont font;
    return font;
}

}  // namespace

const QFont& ProgramFonts::regular() { return sharedRegular(); }
const QFont& ProgramFonts::bold() { return sharedBold(); }

void ProgramFonts::set(const QFont& font) {
    sharedRegular() = font;
    sharedBold() = font;
    // The weight is set after the copy, so only the bold font changes.
    sharedBold().setWeight(QFont::Bold);
}

}  // namespace quorvel
