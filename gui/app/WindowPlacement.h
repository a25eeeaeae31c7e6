#pragma once
// Where the main window stands and how its bars are docked, kept in the profile under
// "Initialization": the frame's position and the client size, and the tool bar state. A
// window without a saved size gets the default size, made to hold its texts on this
// desktop's font; a saved placement that lies off the screens now comes back on one.
class QMainWindow;

namespace quorvel {

class Profile;

class WindowPlacement {
public:
    explicit WindowPlacement(Profile& profile) : m_profile(profile) {}

    // Moves and sizes the window as saved; call once its least size is known.
    void restore(QMainWindow& window) const;
    // Docks the bars as saved.
    void restoreBars(QMainWindow& window) const;
    // Writes the placement of the window in its normal state, and the bars' state.
    void save(const QMainWindow& window) const;

private:
    Profile& m_profile;
};

}  // namespace quorvel
