#pragma once
// Starts the e-mail program that "Read Mail" names: a program file, or a command line
// whose program is found on the PATH; anything else (a web mail address, say) is opened
// with the desktop's programs. A failed start is not told: the mail icons go either way.
#include <QString>

namespace quorvel {

void startMailProgram(const QString& program);

}  // namespace quorvel
