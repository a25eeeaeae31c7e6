/*
 * Maps launch outcomes onto one set of codes and builds the fallback command for the default
 * handler. The desktop opener's exit statuses and the errno of a failed start are both turned into
 * failure codes that launchFailureReason words for the user, and anything above kLastFailure
 * counts as success. handlerCommand chains the helpers: the Exec line is cut before its path or
 * address field code, then split by its quoting rules, and the address is appended as a single
 * argument.
 */
#include "core/platform/ShellLaunch.h"

#include <cerrno>

namespace quorvel::shell {
namespace {

// Any other letter after a percent sign is not a cut point.
bool isPathCode(char c) { return c == 'u' || c == 'U' || c == 'f' || c == 'F'; }

}  // namespace

std::string launchFailureReason(int result) {
    switch (result) {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred.";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        // Also reached by the negated unexpected opener statuses; for example, -40 gives "Unknown
        // Error (-40) occurred."
        return "Unknown Error (" + std::to_string(result) + ") occurred.";
    }
}

std::string hyperlinkFailureText(int result) { return "Unable to open hyperlink:\n\n" + launchFailureReason(result); }

int openerExitResult(int exitStatus) {
    switch (exitStatus) {
    case 0:
        return kLaunched;
    case 1:
    case 2:
        return kFileNotFound;
    case 3:
        return kNoAssociation;
    case 4:
        return kAssociationIncomplete;
    // Status 5 stays 5, which is at or below kLastFailure and so fails with the unknown-code text.
    // Status 40 becomes -40, so it can never pass launchSucceeded.
    default:
        // An unexpected status must never read as success; it is shown as it came.
        return exitStatus > kLastFailure ? -exitStatus : exitStatus;
    }
}

int startErrorResult(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kFileNotFound;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case ENOMEM:
        return kOutOfMemory;
    case ENOEXEC:
        return kBadExecutable;
    default:
        // Any other errno reads as out of resources, which is code 0.
        return kOutOfResources;
    }
}

std::string cutAtPlaceholder(std::string_view commandLine) {
    std::size_t quoted = std::string_view::npos;
    std::size_t bare = std::string_view::npos;
    // The loop stops one character short of the end, because a code needs the character after the
    // percent sign.
    for (std::size_t i = 0; i + 1 < commandLine.size(); ++i) {
        if (commandLine[i] != '%')
            continue;
        // "%%" is skipped as a pair so that its second percent cannot start a code; for example,
        // "%%u" holds no code.
        if (commandLine[i + 1] == '%') {
            ++i;
            continue;
        }
        if (!isPathCode(commandLine[i + 1]))
            continue;
        // The first bare code is remembered, but scanning goes on, because a quoted code later in
        // the line takes precedence.
        if (bare == std::string_view::npos)
            bare = i;
        // A code counts as quoted only when a quote stands on each side of it, and the cut then
        // falls before the opening quote. For example, `prog --x "%u"` gives `prog --x `. With
        // neither kind found, cut stays npos and the whole line is kept.
        if (i > 0 && commandLine[i - 1] == '"' && i + 2 < commandLine.size() && commandLine[i + 2] == '"') {
            quoted = i - 1;
            break;
        }
    }
    const std::size_t cut = quoted != std::string_view::npos ? quoted : bare;
    return std::string(commandLine.substr(0, cut));
}

std::vector<std::string> splitExecLine(std::string_view execLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // something, if only "", was seen for the current argument
    bool onlyCode = true;     // the current argument held nothing but dropped field codes
    bool inQuotes = false;
    // Closes the current argument. One made only of dropped codes is skipped, but a written ""
    // survives as an empty argument, because quotes clear onlyCode.
    const auto finish = [&] {
        if (inArgument && !(onlyCode && current.empty()))
            arguments.push_back(current);
        current.clear();
        inArgument = false;
        onlyCode = true;
    };
    for (std::size_t i = 0; i < execLine.size(); ++i) {
        const char c = execLine[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < execLine.size() &&
                       std::string_view("\"`$\\").find(execLine[i + 1]) != std::string_view::npos) {
                // Inside quotes a backslash escapes only these four characters; before any other
                // character it is kept as written.
                current += execLine[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        inArgument = true;
        if (c == '"') {
            inQuotes = true;
            onlyCode = false;
        } else if (c == '%' && i + 1 < execLine.size()) {
            if (execLine[++i] == '%') {
                current += '%';
                onlyCode = false;
            }
        } else {
            current += c;
            onlyCode = false;
        }
    }
    // An unclosed quote makes the whole line malformed, so nothing is returned rather than a
    // partial command.
    if (inQuotes)
        return {};
    finish();
    // An empty first argument, as in `"" arg`, names no program.
    if (arguments.empty() || arguments.front().empty())
        return {};
    return arguments;
}

std::vector<std::string> handlerCommand(std::string_view execLine, const std::string& address) {
    std::vector<std::string> command = splitExecLine(cutAtPlaceholder(execLine));
    // A line that names no program yields an empty command; the address is never returned on its
    // own.
    if (!command.empty())
        command.push_back(address);
    return command;
}

}  // namespace quorvel::shell
