#pragma once
// Every profile value the program reads, named once with its section, its fallback and
// its valid range, so that no two readers can differ. Read with setting.read(profile).
#include "core/platform/Paths.h"
#include "core/settings/Setting.h"

namespace quorvel {

namespace settings {
// A check box: 0 off, 1 on.
inline constexpr int kOff = 0;
inline constexpr int kOn = 1;

inline constexpr IntSetting TcpPort{"Settings", "TCP Port", 7777, 1, 65535};
inline constexpr IntSetting Delay{"Settings", "Delay", 3000, 1, 600000};  // the budget of a send, ms
inline constexpr StringSetting FullName{"Settings", "Full Name", ""};
inline constexpr StringSetting SystemName{"Settings", "System Name", ""};
inline constexpr StringSetting Signature{"Settings", "Signature", ""};
inline constexpr StringSetting Pop3Server1{"Settings", "POP3Server1", ""};
// 0 ask before closing, 1 minimise to the tray, 2 close without asking.
inline constexpr IntSetting CloseAsk{"Settings", "CloseAsk", 0, 0, 2};
inline constexpr IntSetting DisplaySendOK{"Settings", "DisplaySendOK", kOff, kOff, kOn};
inline constexpr IntSetting EnableMailChecking{"Settings", "EnableMailCheking", kOff, kOff, kOn};
inline constexpr IntSetting MailCheckingTime{"Settings", "MailChekingTime", 1, 1, 120};  // minutes
inline constexpr IntSetting PlayMailSound{"Settings", "PlayMailSound", kOff, kOff, kOn};
inline constexpr StringSetting EMailProgram{"Settings", "EMailProgram", ""};
inline constexpr IntSetting Use2Pop3Servers{"Settings", "Use2POP3Servers", kOff, kOff, kOn};
inline constexpr StringSetting Pop3Server2{"Settings", "POP3Server2", ""};
// The mailbox passwords, scrambled (mail/MailProfile.h reads and writes them in the clear).
inline constexpr StringSetting Password1{"Settings", "P31", ""};
inline constexpr StringSetting Password2{"Settings", "P32", ""};
// The address of mailbox 1 / 2 once its server has offered STLS: its password then goes
// to it encrypted only. Missing, or another address: not known yet.
inline constexpr StringSetting TlsMailbox1{"Settings", "POP3STLS1", ""};
inline constexpr StringSetting TlsMailbox2{"Settings", "POP3STLS2", ""};
inline constexpr IntSetting StoreAndLoad{"Settings", "StoreAndLoad", kOff, kOff, kOn};
inline constexpr IntSetting MinOnDelLast{"Settings", "MinOnDelLast", kOff, kOff, kOn};
inline constexpr IntSetting OnlyKnowUsers{"Settings", "OnlyKnowUsers", kOff, kOff, kOn};
inline constexpr IntSetting DontDuplicate{"Settings", "DontDuplicate", kOn, kOff, kOn};
inline constexpr IntSetting DontAutoLast{"Settings", "DontAutoLast", kOff, kOff, kOn};
inline constexpr IntSetting EnableSound{"Settings", "EnableSound", kOn, kOff, kOn};
inline constexpr StringSetting SoundFile{"Settings", "SoundFile", "receive.wav"};
inline constexpr IntSetting SaveDead{"Settings", "SaveDead", kOn, kOff, kOn};
// The log of rejected messages; its fallback lies in the data folder, so it has no fixed one.
inline constexpr const char* kDeadFileName = "DeadFileName";
inline std::string readDeadFileName(const Profile& profile) {
    return profile.readString("Settings", kDeadFileName, dataFolderPath() + "outfiltered.txt");
}
inline constexpr StringSetting Url{"Settings", "Url", ""};
// The message history: whether messages are recorded, and after how many days they are
// forgotten (0 never).
inline constexpr IntSetting KeepHistory{"Settings", "KeepHistory", kOn, kOff, kOn};
inline constexpr IntSetting HistoryDays{"Settings", "HistoryDays", 0, 0, 36500};
// A desktop notification for messages that arrive while the window is out of sight.
inline constexpr IntSetting Notifications{"Settings", "Notifications", kOn, kOff, kOn};
// "Find others on the network": answer probes and announce this copy (core/discovery).
inline constexpr IntSetting Discovery{"Settings", "Discovery", kOff, kOff, kOn};
}  // namespace settings

namespace initialization {
inline constexpr StringSetting ClassName{"Initialization", "ClassName", "None"};
inline constexpr IntSetting HorizPos{"Initialization", "HorizPos", 100};
inline constexpr IntSetting VertPos{"Initialization", "VertPos", 100};
inline constexpr IntSetting Width{"Initialization", "Width", 305};
inline constexpr IntSetting Height{"Initialization", "Height", 460};
inline constexpr IntSetting Popup{"Initialization", "Popup", settings::kOff, settings::kOff, settings::kOn};
inline constexpr IntSetting BottomRecText{"Initialization", "BottomRecText", 150};
// Set once the first start has filled the user's identity; later starts leave it as it is.
inline constexpr IntSetting IdentityFilled{"Initialization", "IdentityFilled", settings::kOff, settings::kOff,
                                           settings::kOn};
}  // namespace initialization

// The Address Book dialog's list: column widths in pixels and its sort (column 0 the
// name, 1 the host; 1 ascending, 0 descending).
namespace addressbook {
inline constexpr IntSetting Column1{"Settings", "Column1", 165};
inline constexpr IntSetting Column2{"Settings", "Column2", 150};
inline constexpr IntSetting SortColumn{"Settings", "AB_SortCol", 0, 0, 1};
inline constexpr IntSetting SortAscending{"Settings", "AB_SortAsc", settings::kOn, settings::kOff, settings::kOn};
}  // namespace addressbook

}  // namespace quorvel
