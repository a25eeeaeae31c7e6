#pragma once
// Pictures of menu commands: the commands that have a picture (the tool bar's) show it
// beside their menu items, and every "Add sender to..." group command
// (command::FirstGroup + i, up to command::LastGroup) shows the picture of the first one.
// Actions are matched by the command id they carry in QAction::data().toInt().
//
// The main frame calls CommandPictures::apply(menuBar()) once after building its menus,
// and apply(menu) for menus built on their own (tray menu, context menus). Each menu then
// refreshes its pictures whenever it is about to show, so actions added later (the group
// menu is rebuilt from the address book) get theirs too.

#include <QIcon>

class QMenu;
class QMenuBar;

namespace quorvel::widgets {

class CommandPictures {
public:
    // The picture of a command; a null icon when the command has none.
    static QIcon forCommand(int commandId);
    // The resource path of that picture; empty when the command has none.
    static QString pathForCommand(int commandId);

    // Sets the pictures of all actions of the menu and its submenus, now and each time
    // one of these menus is about to show.
    static void apply(QMenu* menu);
    static void apply(QMenuBar* menuBar);
};

}  // namespace quorvel::widgets
