/*
 * Checks item names and hosts against the store's character rules and length limits, reporting one
 * reason for refusal, and finds the first free default name for a new group. Names compare
 * regardless of ASCII letter case.
 */
#include "core/addressbook/ItemNames.h"

#include <unordered_set>

#include "core/addressbook/AddressBookStore.h"
#include "core/platform/AsciiCase.h"

namespace quorvel {
namespace {

constexpr std::string_view kNewGroupName = "My Group";
// Candidates run from the bare name to the name with suffix 1023.
constexpr int kNewGroupCandidates = 1024;

// Only A to Z are lowered; bytes of other letters stay as they are, so such letters must match
// exactly.
std::string foldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

std::size_t maxNameLength(ItemKind kind) {
    return kind == ItemKind::User ? AddressBookStore::kMaxNameLength - 1 : AddressBookStore::kMaxNameLength;
}

// The checks run in this order, so a name that is both too long and holds a forbidden character is
// reported as forbidden.
NameCheck checkName(ItemKind kind, std::string_view name) {
    if (name.empty())
        return NameCheck::Empty;
    if (!AddressBookStore::IsValidItemName(std::string(name)))
        return NameCheck::ForbiddenCharacter;
    if (name.size() > maxNameLength(kind))
        return NameCheck::TooLong;
    // Only a group is refused a name the store treats as the root level.
    if (kind == ItemKind::Group && AddressBookStore::isRootLevel(std::string(name)))
        return NameCheck::Taken;
    return NameCheck::Valid;
}

NameCheck checkRename(ItemKind kind, std::string_view newName, const std::vector<std::string>& others) {
    const NameCheck check = checkName(kind, newName);
    if (check != NameCheck::Valid)
        return check;
    for (const std::string& other : others)
        if (sameIgnoringAsciiCase(other, newName))
            return NameCheck::Taken;
    return NameCheck::Valid;
}

HostCheck checkHost(std::string_view host) {
    if (!AddressBookStore::isValidHost(std::string(host)))
        return HostCheck::InvalidCharacter;
    if (host.size() > AddressBookStore::kMaxNameLength)
        return HostCheck::TooLong;
    return HostCheck::Valid;
}

std::optional<std::string> nextNewGroupName(const std::vector<std::string>& namesInUse) {
    // Only names that start like the candidates can be one of them.
    const std::string prefix = foldedAscii(kNewGroupName);
    std::unordered_set<std::string> taken;
    for (const std::string& name : namesInUse) {
        std::string folded = foldedAscii(name);
        if (folded.compare(0, prefix.size(), prefix) == 0)
            taken.insert(std::move(folded));
    }
    // With "MY GROUP" and "my group1" in use, numbers 0 and 1 are taken and the result is "My
    // Group2".
    for (int number = 0; number < kNewGroupCandidates; ++number) {
        const std::string suffix = number == 0 ? std::string() : std::to_string(number);
        if (!taken.count(prefix + suffix))
            return std::string(kNewGroupName) + suffix;
    }
    return std::nullopt;
}

}  // namespace quorvel
