/*
 * Maps command ids, carried in QAction::data(), to picture resources and puts those pictures on
 * menu actions. pathForCommand looks the id up in a fixed table, with the whole group range
 * sharing one path, and forCommand turns the path into an icon cached per path. apply fills the
 * icons of a menu and, recursively, its submenus, and hooks each menu's aboutToShow once, marked
 * by a dynamic property, so actions added later get pictures when the menu opens.
 */
#include "gui/widgets/CommandPictures.h"

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel::widgets {

namespace {

struct CommandPicture {
    int id;
    const char* path;
};

constexpr CommandPicture kPictures[] = {
    {command::Previous, ":/toolbar/previous.svg"},
    {command::Next, ":/toolbar/next.svg"},
    {command::Delete, ":/toolbar/delete.svg"},
    {command::Cut, ":/toolbar/cut.svg"},
    {command::Copy, ":/toolbar/copy.svg"},
    {command::Paste, ":/toolbar/paste.svg"},
    {command::AddressBook, ":/toolbar/addressbook.svg"},
    {command::Preferences, ":/toolbar/preferences.svg"},
    {command::About, ":/toolbar/about.svg"},
    {command::WhoIsOn, ":/toolbar/whoison.svg"},
};

// Marks a menu whose aboutToShow already refreshes its pictures.
constexpr const char* kRefreshProperty = "quorvelPicturesOnShow";

void applyToActions(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu())
            CommandPictures::apply(submenu);
        // An action whose icon is already set keeps it, so repeated refreshes never overwrite
        // pictures set elsewhere.
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const QString path = CommandPictures::pathForCommand(action->data().toInt());
        if (!path.isEmpty() && action->icon().isNull())
            action->setIcon(CommandPictures::forCommand(action->data().toInt()));
    }
}

}  // namespace

QString CommandPictures::pathForCommand(int commandId) {
    // Both ends are included: 20000 and 21024 both give the group picture.
    if (commandId >= command::FirstGroup && commandId <= command::LastGroup)
        return QStringLiteral(":/toolbar/group.svg");
    const auto* found = std::find_if(std::begin(kPictures), std::end(kPictures),
                                     [commandId](const CommandPicture& picture) { return picture.id == commandId; });
    // Unknown ids give an empty string, which forCommand turns into a null icon.
    return found != std::end(kPictures) ? QString::fromUtf8(found->path) : QString();
}

QIcon CommandPictures::forCommand(int commandId) {
    const QString path = pathForCommand(commandId);
    if (path.isEmpty())
        return {};
    initResources();
    // One shared icon per picture, so every group command reuses the same pixmap cache.
    static QHash<QString, QIcon> loaded;
    // The cache lives for the whole program and gains at most one entry per distinct path.
    auto found = loaded.find(path);
    if (found == loaded.end())
        found = loaded.insert(path, QIcon(path));
    return *found;
}

void CommandPictures::apply(QMenu* menu) {
    if (!menu)
        return;
    applyToActions(menu);
    // The property makes repeated apply calls, including those made from applyToActions for
    // submenus at every show, connect aboutToShow only once per menu.
    if (!menu->property(kRefreshProperty).toBool()) {
        menu->setProperty(kRefreshProperty, true);
        // With the menu as context object, the connection goes away when the menu is destroyed.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { applyToActions(menu); });
    }
}

void CommandPictures::apply(QMenuBar* menuBar) {
    if (!menuBar)
        return;
    for (QAction* action : menuBar->actions())
        apply(action->menu());
}

}  // namespace quorvel::widgets
