/*
 * Turns the command table into Qt actions on a main window. The constructor walks the menu
 * layouts, the shortcut-only list, the tool bar list and the tray items. makeAction creates each
 * command's QAction once and caches it in m_actions, so a command on both a menu and the tool bar
 * shares one action. Each action stores its id in data() and emits triggered(id). updateStates
 * later reads those ids back to enable and check the menu, tool bar, tray and group actions.
 */
#include "gui/app/FrameCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "gui/app/CommandTable.h"
#include "gui/widgets/CommandIds.h"
#include "gui/widgets/CommandPictures.h"

namespace quorvel {

FrameCommands::FrameCommands(QMainWindow& window) : QObject(&window) {
    for (const MenuLayout& layout : commands::menuBar()) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(layout.title));
        menu->setObjectName(QString::fromUtf8(layout.objectName));
        for (const int id : layout.items) {
            if (id == kSeparator) {
                menu->addSeparator();
            } else if (id == kAddSenderMenu) {
                const MenuLayout& addSender = commands::addSenderMenu();
                m_addSenderMenu = menu->addMenu(QString::fromUtf8(addSender.title));
                m_addSenderMenu->setObjectName(QString::fromUtf8(addSender.objectName));
                for (const int item : addSender.items)
                    m_addSenderMenu->addAction(makeAction(item));
                // A group whose name is shown shortened has the whole name as its tip; the
                // fixed items say all in their text and carry none.
                m_addSenderMenu->setToolTipsVisible(true);
                // makeAction gave these actions a tip from their text; clearing it here leaves
                // tips only on the group items.
                for (QAction* fixed : m_addSenderMenu->actions())
                    fixed->setToolTip(QString());
                connect(m_addSenderMenu, &QMenu::aboutToShow, this, &FrameCommands::menuAboutToShow);
            } else {
                menu->addAction(makeAction(id));
            }
        }
        connect(menu, &QMenu::aboutToShow, this, &FrameCommands::menuAboutToShow);
    }
    // Added to the window itself, so the shortcut works while the window has focus even though no
    // menu shows the action.
    for (const int id : commands::windowOnly())
        window.addAction(makeAction(id));
    widgets::CommandPictures::apply(window.menuBar());
    buildToolBar(window);
    buildTrayMenu(window);
}

QAction* FrameCommands::makeAction(int commandId) {
    // Returns the cached action for an id already made, so shortcuts and the triggered connection
    // are set up only once per command.
    if (QAction* made = m_actions.value(commandId))
        return made;
    const CommandRow* row = commands::find(commandId);
    Q_ASSERT(row);
    // parent() is the window given to the constructor, which therefore owns every action made
    // here.
    auto* action = new QAction(QString::fromUtf8(row->text), parent());
    action->setObjectName(QString::fromUtf8(row->objectName));
    action->setData(commandId);
    QList<QKeySequence> shortcuts;
    // Empty slots hold Qt::Key_unknown and are skipped; a row with both slots empty gets no
    // setShortcuts call.
    for (const QKeyCombination key : row->shortcuts)
        if (key.key() != Qt::Key_unknown)
            shortcuts.append(QKeySequence(key));
    if (!shortcuts.isEmpty())
        action->setShortcuts(shortcuts);
    action->setToolTip(commands::toolTip(row->text));
    action->setCheckable(row->checkable);
    connect(action, &QAction::triggered, this, [this, commandId] { emit triggered(commandId); });
    m_actions.insert(commandId, action);
    return action;
}

void FrameCommands::buildToolBar(QMainWindow& window) {
    m_toolBar = new QToolBar(QStringLiteral("QuorvelMessenger ToolBar"), &window);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(22, 20));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    // Tight spacing and buttons of 29 x 26 keep the whole bar visible at the window's
    // default width.
    m_toolBar->setStyleSheet(
        QStringLiteral("QToolBar { spacing: 0px; } QToolBar::separator { width: 7px; height: 7px; }"));
    for (const int id : commands::toolBar()) {
        if (id == kSeparator) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = makeAction(id);
        action->setIcon(widgets::CommandPictures::forCommand(id));
        m_toolBar->addAction(action);
        // The button widget exists only after addAction, so its fixed 29 x 26 size is set
        // afterwards.
        m_toolBar->widgetForAction(action)->setFixedSize(29, 26);
    }
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void FrameCommands::buildTrayMenu(QMainWindow& window) {
    m_trayMenu = new QMenu(&window);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    for (const TrayItem& item : commands::trayMenu()) {
        const int id = item.id;
        // Tray actions are made apart from m_actions and carry the tray's own texts, so they share
        // no state with the menu actions; updateStates reaches them through m_trayActions.
        QAction* action = m_trayMenu->addAction(QString::fromUtf8(item.text), this, [this, id] { emit triggered(id); });
        action->setData(id);
        if (item.objectName)
            action->setObjectName(QString::fromUtf8(item.objectName));
        action->setCheckable(commands::find(id)->checkable);
        m_trayActions.append(action);
    }
    // The first tray item (Restore in the table) becomes the default action.
    m_trayMenu->setDefaultAction(m_trayActions.first());
    connect(m_trayMenu, &QMenu::aboutToShow, this, &FrameCommands::menuAboutToShow);
    widgets::CommandPictures::apply(m_trayMenu);
}

void FrameCommands::updateStates(const std::function<bool(int)>& enabled, const std::function<bool(int)>& checked) {
    const auto update = [&](QAction* action) {
        const int id = action->data().toInt();
        action->setEnabled(enabled(id));
        if (action->isCheckable())
            action->setChecked(action->isEnabled() && checked(id));
    };
    for (QAction* action : std::as_const(m_actions))
        update(action);
    for (QAction* action : std::as_const(m_trayActions))
        update(action);
    // Group entries are recognised by an id between FirstGroup and LastGroup. The submenu's fixed
    // items are skipped here, since they are already in m_actions.
    for (QAction* group : m_addSenderMenu->actions())
        if (const int id = group->data().toInt(); id >= command::FirstGroup && id <= command::LastGroup)
            update(group);
    // The whole submenu is grey while there is no sender to add.
    m_addSenderMenu->menuAction()->setEnabled(m_actions.value(command::AddToOutsideAnyGroup)->isEnabled());
}

}  // namespace quorvel
