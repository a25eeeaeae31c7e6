/*
 * Keeps the main window's commands as constant tables and hands them out as spans or references,
 * so callers read them without copying. Each command row gives its menu text, action object name,
 * up to two shortcuts, enabling rule and checkable flag. The menu, tool bar and window-only lists
 * hold only ids, with 0 for a separator and -1 for the place of the "Add sender to" submenu.
 * find() looks a row up by id, and toolTip() derives a tip from a row's menu text.
 */
#include "gui/app/CommandTable.h"

#include <algorithm>

#include "gui/widgets/CommandIds.h"

namespace quorvel::commands {
namespace {

using namespace command;
using Rule = CommandRule;
// A default QKeyCombination has the key Qt::Key_unknown. It fills each unused shortcut slot, and a
// slot holding that key is skipped when shortcuts are set on an action.
constexpr QKeyCombination kNone{};

// clang-format off
constexpr CommandRow kCommands[] = {
//   id                    menu text                                    object name              shortcuts                                                           rule                    checkable
    {Previous,             "&Previous\tAlt+Left Arrow",                 "actionPrevious",        {Qt::ALT | Qt::Key_Left, kNone},                                    Rule::View,             false},
    {Next,                 "&Next\tAlt+Right Arrow",                    "actionNext",            {Qt::ALT | Qt::Key_Right, kNone},                                   Rule::View,             false},
    {Delete,               "&Delete\tAlt+Del",                          "actionDelete",          {Qt::ALT | Qt::Key_Delete, kNone},                                  Rule::View,             false},
    {DiscardAll,           "D&iscard all messages\tShift+Alt+Del",      "actionDiscardAll",      {Qt::SHIFT | Qt::ALT | Qt::Key_Delete, kNone},                      Rule::View,             false},
    {AddToOutsideAnyGroup, "&Outside Any Group",                        "actionOutsideAnyGroup", {kNone, kNone},                                                     Rule::View,             false},
    {AddToJunkSenders,     "&Junk Senders List",                        "actionJunkSenders",     {kNone, kNone},                                                     Rule::View,             false},
    {History,              "&History...\tCtrl+H",                       "actionHistory",         {Qt::CTRL | Qt::Key_H, kNone},                                      Rule::View,             false},
    {Exit,                 "E&xit",                                     "actionExit",            {kNone, kNone},                                                     Rule::Always,           false},
    {Undo,                 "&Undo\tCtrl+Z",                             "actionUndo",            {Qt::CTRL | Qt::Key_Z, kNone},                                      Rule::View,             false},
    {Cut,                  "Cu&t\tCtrl+X",                              "actionCut",             {Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Delete},                 Rule::View,             false},
    {Copy,                 "&Copy\tCtrl+C",                             "actionCopy",            {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert},                  Rule::View,             false},
    {Paste,                "&Paste\tCtrl+V",                            "actionPaste",           {Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert},                 Rule::View,             false},
    {SelectAll,            "Select &All\tCtrl+A",                       "actionSelectAll",       {Qt::CTRL | Qt::Key_A, kNone},                                      Rule::View,             false},
    {AddressBook,          "Address &Book...",                          "actionAddressBook",     {kNone, kNone},                                                     Rule::AddressBookDialog, false},
    {Preferences,          "&Preferences...",                           "actionPreferences",     {kNone, kNone},                                                     Rule::PreferencesSheet, false},
    {WhoIsOn,              "&Who is on the network...\tCtrl+W",         "actionWhoIsOn",         {Qt::CTRL | Qt::Key_W, kNone},                                      Rule::Always,           false},
    {PopUpOnReceipt,       "P&op up on message receipt",                "actionPopUp",           {kNone, kNone},                                                     Rule::View,             true},
    {HelpContents,         "&Contents and Index\tF1",                   "actionHelpContents",    {QKeyCombination(Qt::Key_F1), kNone},                               Rule::Always,           false},
    {VisitWebSite,         "&Visit QuorvelMessenger Web Site",          "actionVisitWebSite",    {kNone, kNone},                                                     Rule::View,             false},
    {About,                "&About QuorvelMessenger...",                "actionAbout",           {kNone, kNone},                                                     Rule::Always,           false},
    // Esc hides the window like the minimise button (an open list or menu takes the key
    // for itself and closes).
    {Minimize,             "Minimize",                                  "actionMinimize",        {QKeyCombination(Qt::Key_Escape), kNone},                           Rule::Always,           false},
    {Restore,              "&Restore",                                  "actionRestore",         {kNone, kNone},                                                     Rule::Always,           false},
};
// clang-format on

constexpr int kMessageItems[] = {Previous,   Next,    Delete,     DiscardAll, kAddSenderMenu,
                                 kSeparator, History, kSeparator, Exit};
// These lists, like kMessageItems above, give one menu's items from top to bottom. Since
// kSeparator is 0 and kAddSenderMenu is -1, a command id of either value would be read as a
// separator or the submenu. Here -1 occurs only in the Message menu, so the submenu is built once.
constexpr int kEditItems[] = {Undo, kSeparator, Cut, Copy, Paste, kSeparator, SelectAll};
constexpr int kToolsItems[] = {AddressBook, Preferences, WhoIsOn, kSeparator, PopUpOnReceipt};
constexpr int kHelpItems[] = {HelpContents, VisitWebSite, kSeparator, About};
// Only the two fixed items; the address book's group entries are not part of this table.
constexpr int kAddSenderItems[] = {AddToOutsideAnyGroup, AddToJunkSenders};

// Menu bar menus in left-to-right order. Each items span refers to one of the static arrays above,
// so it stays valid for the program's life.
constexpr MenuLayout kMenus[] = {
    {"&Message", "messageMenu", kMessageItems},
    {"&Edit", "editMenu", kEditItems},
    {"&Tools", "toolsMenu", kToolsItems},
    {"&Help", "helpMenu", kHelpItems},
};
// Kept apart from kMenus because it is not a menu bar menu: its title and items are used only
// where an item list holds kAddSenderMenu.
constexpr MenuLayout kAddSender{"&Add sender to...", "addSenderMenu", kAddSenderItems};

// Tool bar order, separators included. Every id here has a row in kCommands and gets a picture
// when the bar is built.
constexpr int kToolBar[] = {Previous,   Next,        Delete,  kSeparator,  Cut,        Copy, Paste,
                            kSeparator, AddressBook, WhoIsOn, Preferences, kSeparator, About};
constexpr int kWindowOnly[] = {Minimize};

// The tray texts differ from the rows' menu texts: they have no tab-separated shortcut, and
// Preferences drops its "...". The first entry becomes the default action, and a null object name
// leaves that action unnamed. Every id here also has a row in kCommands, whose checkable flag the
// tray action takes.
constexpr TrayItem kTray[] = {
    {Restore, "&Restore", "trayRestore"},
    {About, "&About QuorvelMessenger...", nullptr},
    {Preferences, "&Preferences", "trayPreferences"},
    {PopUpOnReceipt, "P&op up on message receipt", nullptr},
    {WhoIsOn, "&Who is on the network...", "trayWhoIsOn"},
    {Exit, "E&xit", nullptr},
};

// The mail icons' menu.
constexpr TrayItem kMail[] = {
    {MailRead, "&Read Mail", "mailReadMail"},
    {MailDontCheck, "&Don't check anymore", "mailDontCheck"},
    {MailSettings, "&Settings", "mailSettings"},
    {MailHideIcons, "&Hide mail icon(s)", "mailHideIcons"},
};

}  // namespace

std::span<const CommandRow> all() { return kCommands; }

// Linear search over the rows, using the id member as projection; with duplicate ids the first row
// wins. The mail ids, which have no row in kCommands, give nullptr.
const CommandRow* find(int id) {
    const auto* row = std::ranges::find(kCommands, id, &CommandRow::id);
    return row == std::end(kCommands) ? nullptr : row;
}

// Each accessor returns a view of a static constant array, so callers may keep the span for as
// long as they like but cannot change the table.
std::span<const MenuLayout> menuBar() { return kMenus; }
const MenuLayout& addSenderMenu() { return kAddSender; }
std::span<const int> toolBar() { return kToolBar; }
std::span<const int> windowOnly() { return kWindowOnly; }
std::span<const TrayItem> trayMenu() { return kTray; }
// Mail texts come only from this table, since find() has no row for these ids.
std::span<const TrayItem> mailMenu() { return kMail; }

// Takes the text before the first tab, drops every '&' and then one trailing "...". For example
// "&History...\tCtrl+H" gives "&History...", then "History...", then "History"; "Cu&t\tCtrl+X"
// gives "Cut". Text without a tab is kept whole by section().
QString toolTip(const char* text) {
    QString tip = QString::fromUtf8(text).section(QLatin1Char('\t'), 0, 0);
    tip.remove(QLatin1Char('&'));
    if (tip.endsWith(QLatin1String("...")))
        tip.chop(3);
    return tip;
}

}  // namespace quorvel::commands
