#pragma once
// The About box: the program's picture, name and version, and where to write to and
// read about it, as clickable addresses.
#include <QDialog>

namespace quorvel {

class Profile;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    static const QString kProductName;
    static const QString kEmailAddress;

    // The web-site line is "http://" followed by the "Url" setting; without one it is left out.
    explicit AboutBox(const Profile& profile, QWidget* parent = nullptr);
};

}  // namespace quorvel
