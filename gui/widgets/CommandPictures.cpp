#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandPictures.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

#include "gui/widgets/CommandIds.h"
#include "gui/app/CommandTable.h"

namespace quorvel::widgets {

namespace {

// Marks a menu whose aboutToShow already refreshes its pictures.
constexpr const char* kRefreshProperty = "quorvelPicturesOnShow";

void applyToActions(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu())
            CommandPictures::apply(submenu);
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const QString path = CommandPictures::pathForCommand(action->data().toInt());
        if (!path.isEmpty() && action->icon().isNull())
            action->setIcon(CommandPictures::forCommand(action->data().toInt()));
    }
}

}  // namespace

QString CommandPictures::pathForCommand(int commandId) {
    if (commandId >= command::FirstGroup && commandId <= command::LastGroup)
        return QStringLiteral(":/toolbar/group.svg");
    const CommandRow* row = commands::find(commandId);
    return row && row->picture ? QString::fromUtf8(row->picture) : QString();
}

QIcon CommandPictures::forCommand(int commandId) {
    const QString path = pathForCommand(commandId);
    if (path.isEmpty())
        return {};
    quorvel::initResources();
    // One shared icon per picture, so every group command reuses the same pixmap cache.
    static QHash<QString, QIcon> loaded;
    auto found = loaded.find(path);
    if (found == loaded.end())
        found = loaded.insert(path, QIcon(path));
    return *found;
}

void CommandPictures::apply(QMenu* menu) {
    if (!menu)
        return;
    applyToActions(menu);
    if (!menu->property(kRefreshProperty).toBool()) {
        menu->setProperty(kRefreshProperty, true);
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
