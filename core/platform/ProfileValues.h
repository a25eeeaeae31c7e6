#pragma once
// Every profile value the program reads, named once with its section and default, so a
// default can never differ between readers. Read with setting.read(profile).
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <climits>

namespace quorvel {

// A number; a stored value outside lowest..highest (a hand-edited one, say) reads as the
// default, the same for every reader.
struct IntSetting {
    const char* section;
    const char* name;
    int defaultValue;
    int lowest = INT_MIN;
    int highest = INT_MAX;
    int read(const Profile& profile) const {
        const int value = profile.readInt(section, name, defaultValue);
        return value < lowest || value > highest ? defaultValue : value;
    }
    bool write(Profile& profile, int value) const { return profile.writeInt(section, name, value); }
};

struct StringSetting {
    const char* section;
    const char* name;
    const char* defaultValue;
    std::string read(const Profile& profile) const { return profile.readString(section, name, defaultValue); }
    bool write(Profile& profile, const std::string& value) const { return profile.writeString(section, name, value); }
};

namespace settings {
inline constexpr IntSetting TcpPort{"Settings", "TCP Port", 7777, 1, 65535};
inline constexpr IntSetting Delay{"Settings", "Delay", 3000};
inline constexpr StringSetting FullName{"Settings", "Full Name", ""};
inline constexpr StringSetting SystemName{"Settings", "System Name", ""};
inline constexpr StringSetting Signature{"Settings", "Signature", ""};
inline constexpr StringSetting Pop3Server1{"Settings", "POP3Server1", ""};
inline constexpr IntSetting CloseAsk{"Settings", "CloseAsk", 0};
inline constexpr IntSetting DisplaySendOK{"Settings", "DisplaySendOK", 0};
inline constexpr IntSetting EnableMailChecking{"Settings", "EnableMailCheking", 0};
inline constexpr IntSetting MailCheckingTime{"Settings", "MailChekingTime", 1};
inline constexpr IntSetting StoreAndLoad{"Settings", "StoreAndLoad", 0};
inline constexpr IntSetting MinOnDelLast{"Settings", "MinOnDelLast", 0};
inline constexpr IntSetting OnlyKnowUsers{"Settings", "OnlyKnowUsers", 0};
inline constexpr IntSetting DontDuplicate{"Settings", "DontDuplicate", 1};
inline constexpr IntSetting DontAutoLast{"Settings", "DontAutoLast", 0};
inline constexpr IntSetting EnableSound{"Settings", "EnableSound", 1};
inline constexpr StringSetting SoundFile{"Settings", "SoundFile", "receive.wav"};
inline constexpr IntSetting SaveDead{"Settings", "SaveDead", 1};
// The log of rejected messages; its default lies in the data folder, so it has no fixed one.
inline std::string readDeadFileName(const Profile& profile) {
    return profile.readString("Settings", "DeadFileName", dataFolderPath() + "outfiltered.txt");
}
inline constexpr StringSetting Url{"Settings", "Url", ""};
}  // namespace settings

namespace initialization {
inline constexpr StringSetting ClassName{"Initialization", "ClassName", "None"};
inline constexpr IntSetting HorizPos{"Initialization", "HorizPos", 100};
inline constexpr IntSetting VertPos{"Initialization", "VertPos", 100};
inline constexpr IntSetting Width{"Initialization", "Width", 305};
inline constexpr IntSetting Height{"Initialization", "Height", 460};
inline constexpr IntSetting Popup{"Initialization", "Popup", 0};
inline constexpr IntSetting BottomRecText{"Initialization", "BottomRecText", 150};
// Set once the first start has filled the user's identity; later starts leave it as it is.
inline constexpr IntSetting IdentityFilled{"Initialization", "IdentityFilled", 0};
}  // namespace initialization

// The Address Book dialog's list: column widths in pixels and its sort.
namespace addressbook {
inline constexpr IntSetting Column1{"Settings", "Column1", 165};
inline constexpr IntSetting Column2{"Settings", "Column2", 150};
inline constexpr IntSetting SortColumn{"Settings", "AB_SortCol", 0};
inline constexpr IntSetting SortAscending{"Settings", "AB_SortAsc", 1};
}  // namespace addressbook

}  // namespace quorvel
