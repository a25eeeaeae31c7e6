#pragma once
// The About box: the program's picture, name and version.
#include <QDialog>

namespace quorvel {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace quorvel
