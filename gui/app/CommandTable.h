#pragma once
// The commands of the main window as data: one row per command (id, menu text, object
// name, shortcuts, what enables it), and the lists of ids the menus, the tool bar
// and the tray menu show, in their order. The frame builds its actions from these.
#include <array>
#include <span>

#include <QKeyCombination>
#include <QString>

namespace quorvel {

// What decides whether a command can be used.
enum class CommandRule {
    Always,             // always on
    View,               // the view handles it and says it can be done now
    PreferencesSheet,   // on once the Preferences sheet is there
    AddressBookDialog,  // on once the Address Book dialog is there
};

struct CommandRow {
    int id;                                    // CommandIds.h
    const char* text;                          // menu text; after a tab the shortcut as the menu shows it
    const char* objectName;                    // of the command's action
    std::array<QKeyCombination, 2> shortcuts;  // unused places are empty
    CommandRule rule;
    bool checkable;
};

// In the lists of ids below: a separator, and the place of "&Add sender to..." (whose group
// items come from the address book).
inline constexpr int kSeparator = 0;
inline constexpr int kAddSenderMenu = -1;

struct MenuLayout {
    const char* title;
    const char* objectName;
    std::span<const int> items;
};

// A tray menu item: the command with a text of its own.
struct TrayItem {
    int id;
    const char* text;
    const char* objectName;  // nullptr for none
};

namespace commands {

std::span<const CommandRow> all();
// The row of a command; nullptr for an id without one (the group commands).
const CommandRow* find(int id);

// The menu bar's menus, left to right.
std::span<const MenuLayout> menuBar();
// "&Add sender to..." and its two fixed items.
const MenuLayout& addSenderMenu();
std::span<const int> toolBar();
// Commands reached by their shortcut alone, in no menu.
std::span<const int> windowOnly();
// The tray menu; its first item is the default (a double click).
std::span<const TrayItem> trayMenu();
// The menu of the mail icons, in its order.
std::span<const TrayItem> mailMenu();

// The tool tip of a command: its menu text without the shortcut, "&" and trailing "...".
QString toolTip(const char* text);

}  // namespace commands
}  // namespace quorvel
