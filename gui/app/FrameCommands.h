#pragma once
// The main window's commands as actions: built from the command table into the menu bar,
// the tool bar and the tray menu, each action carrying its command id in QAction::data().
// Every action reports through triggered(id); what a command does and when it can be used
// is the frame's to say (updateStates).
#include <functional>

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace quorvel {

class FrameCommands : public QObject {
    Q_OBJECT
public:
    // Builds the menus into the window's menu bar, adds its tool bar and the actions reached
    // by shortcut alone, and makes the tray menu.
    explicit FrameCommands(QMainWindow& window);

    // The menu bar's or tool bar's action of a command; nullptr for one with none.
    QAction* action(int commandId) const { return m_actions.value(commandId); }
    QMenu* addSenderMenu() const { return m_addSenderMenu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QToolBar* toolBar() const { return m_toolBar; }

    // Brings every action (menus, tool bar, tray, the groups of "&Add sender to...") in
    // line with what the frame says of its command now.
    void updateStates(const std::function<bool(int)>& enabled, const std::function<bool(int)>& checked);

signals:
    // A command's action was triggered: a menu item, a tool bar button, a shortcut or the
    // tray menu. The group items of "&Add sender to..." are connected where they are made.
    void triggered(int commandId);
    // One of the menus is about to show.
    void menuAboutToShow();

private:
    QAction* makeAction(int commandId);
    void buildToolBar(QMainWindow& window);
    void buildTrayMenu(QMainWindow& window);

    QHash<int, QAction*> m_actions;
    QList<QAction*> m_trayActions;
    QMenu* m_addSenderMenu = nullptr;
    QMenu* m_trayMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
};

}  // namespace quorvel
