#pragma once
// What the progress window of a check the user started does at each stage: how its bar
// moves, when its step timer runs, when the check counts as finished, and what it shows
// for the outcomes that no stage tells.
#include <string>

#include "core/platform/MailReport.h"

namespace quorvel {

// The bar runs from 0 to kMailBarRange; the step timer moves it one step each
// kMailBarStepMs while a mailbox is being checked.
inline constexpr int kMailBarRange = 600;
inline constexpr int kMailBarStepMs = 500;

struct MailProgressStep {
    enum class Bar { Keep, SetTo, AdvanceBy };
    Bar bar = Bar::Keep;
    int value = 0;
    // The mailbox's check begins: the step timer starts, and the button reads "Cancel".
    bool begins = false;
    // The status line so far moves to the line above it (the second mailbox's check
    // begins, and the first one's outcome stays in view).
    bool keepEarlierLine = false;
    // The mailbox's outcome is told: the step timer stops and the button reads "OK".
    bool finishes = false;

    bool operator==(const MailProgressStep&) const = default;
};

MailProgressStep mailProgressStep(int mailboxId, int stage);

// The status line for a result that no stage tells (a greeting that is not positive, an
// internal error, a refused certificate, a server that refused or no longer offers
// encryption); empty for the others, whose stages tell them.
std::string unstagedResultText(const MailResult& result);

}  // namespace quorvel
