#include "gui/app/WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

#include "core/settings/ProfileValues.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/ScreenPlacement.h"

namespace quorvel {
namespace {

const char* const kBarStateKey = "Initialization\\BarState";
const char* const kBarStateValue = "State";

}  // namespace

// The default size holds the texts it was made for on this desktop's font, and a saved
// placement that lies off the screens now (another monitor, another scale) is brought onto
// the nearest one, shrunk to fit it.
void WindowPlacement::restore(QMainWindow& window) const {
    using namespace initialization;
    const QPoint position(HorizPos.read(m_profile), VertPos.read(m_profile));
    const QSize client = QSize(m_profile.readInt(Width.section, Width.name, fontscale::width(Width.defaultValue)),
                               m_profile.readInt(Height.section, Height.name, fontscale::height(Height.defaultValue)))
                             .expandedTo(window.minimumSize());
    // The window manager's decoration is not known before the window is shown: the style's
    // caption height and a thin border stand in for it.
    const int border = 4;
    const QMargins decoration(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect frame =
        fitOnScreens(QRect(position, client.grownBy(decoration)), screens, window.minimumSize().grownBy(decoration));
    window.move(frame.topLeft());
    window.resize(frame.size().shrunkBy(decoration));
}

void WindowPlacement::restoreBars(QMainWindow& window) const {
    if (const auto state = m_profile.store().value(Profile::keyOf(kBarStateKey), kBarStateValue);
        state && state->type == ValueType::Binary)
        window.restoreState(QByteArray::fromStdString(state->data));
}

void WindowPlacement::save(const QMainWindow& window) const {
    const bool normal = !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect client = normal ? window.geometry() : window.normalGeometry();
    // Placement is kept as the frame's position and the client size, as it is read back.
    const QPoint decoration = window.geometry().topLeft() - window.pos();
    // One transaction: a store that another program keeps locked costs one short wait at
    // the end of the session, not one per value. Each value is kept where it can be.
    m_profile.store().transaction([&] {
        initialization::HorizPos.write(m_profile, client.left() - decoration.x());
        initialization::VertPos.write(m_profile, client.top() - decoration.y());
        initialization::Width.write(m_profile, client.width());
        initialization::Height.write(m_profile, client.height());
        m_profile.store().writeBinary(Profile::keyOf(kBarStateKey), kBarStateValue, window.saveState().toStdString());
        return true;
    });
}

}  // namespace quorvel
