#pragma once
// Opening an address (a web page, a "mailto:" address, a file) with the desktop's
// programs. The outcome is a launch result: above kLastFailure means the address was
// handed to a program; the codes up to it name why not, and each has a text for the user.
// The desktop opener's exit status and a failed program start are read as such codes.
// When the opener fails, the default web-page handler's own command line is used, with
// the address put in place of its file or address code.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::shell {

inline constexpr int kLastFailure = 32;
inline constexpr int kLaunched = 33;

// The failure codes the program produces.
inline constexpr int kOutOfResources = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kOutOfMemory = 8;
inline constexpr int kBadExecutable = 11;
inline constexpr int kAssociationIncomplete = 27;
inline constexpr int kNoAssociation = 31;

constexpr bool launchSucceeded(int result) { return result > kLastFailure; }

// Why a launch with this result failed, e.g. "The specified file was not found.", or
// "Unknown Error (N) occurred." for a code without a reason of its own.
std::string launchFailureReason(int result);
// "Unable to open hyperlink:\n\n" followed by the reason.
std::string hyperlinkFailureText(int result);

// The launch result of the desktop opener (xdg-open) that ended with exitStatus: 0 the
// address was opened; 1 it was refused as malformed; 2 it names a file that does not
// exist; 3 no program for it was found; 4 the program for it failed.
int openerExitResult(int exitStatus);
// The launch result of a program that could not be started, from the errno of the start.
int startErrorResult(int error);

// The command line cut where its file or address code stands: at the first code in
// double quotes ("%u", "%U", "%f" or "%F") if there is one, else at the first bare code,
// else not at all. "%%" is an escaped percent sign, no code.
std::string cutAtPlaceholder(std::string_view commandLine);

// Splits a desktop entry's Exec value into program and arguments by its quoting rules
// (double quotes; inside them \" \` \$ \\ stand for the character). "%%" becomes "%";
// other field codes are dropped, and an argument that was only a code with it. Empty
// when the line is malformed (an unclosed quote) or names no program.
std::vector<std::string> splitExecLine(std::string_view execLine);

// Program and arguments that open address with the handler whose Exec value is
// execLine: the line cut at its placeholder, split, and the address as one more
// argument (never split, whatever it holds). Empty when execLine names no program.
std::vector<std::string> handlerCommand(std::string_view execLine, const std::string& address);

}  // namespace quorvel::shell
