#pragma once
// Command identifiers of menus, tool bar and accelerators. Each QAction carries its id
// in QAction::data(), so menus, pictures and routing agree on one number per command.

namespace quorvel::command {
inline constexpr int Previous = 32771;
inline constexpr int Next = 32772;
inline constexpr int Delete = 32773;
inline constexpr int Preferences = 32776;
inline constexpr int DiscardAll = 32779;
inline constexpr int AddressBook = 32780;
inline constexpr int PopUpOnReceipt = 32781;
inline constexpr int VisitWebSite = 32789;
inline constexpr int Exit = 32790;
inline constexpr int Restore = 32797;
inline constexpr int MailDontCheck = 32800;
inline constexpr int MailRead = 32801;
inline constexpr int MailSettings = 32802;
inline constexpr int MailHideIcons = 32810;
inline constexpr int AddToOutsideAnyGroup = 32815;
inline constexpr int AddToJunkSenders = 32816;
inline constexpr int History = 32830;
inline constexpr int WhoIsOn = 32831;   // "Who is on the network"
inline constexpr int Minimize = 11194;  // Esc
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int SelectAll = 57642;
inline constexpr int Undo = 57643;
inline constexpr int About = 57664;
inline constexpr int HelpContents = 57667;
inline constexpr int FirstGroup = 20000;  // "Add sender to..." group i is FirstGroup + i
inline constexpr int LastGroup = 20000 + 1024;
}  // namespace quorvel::command
