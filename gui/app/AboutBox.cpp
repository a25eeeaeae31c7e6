#include "app/AboutBox.h"

#include "widgets/CQCoolButton.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About QuorvelMessenger"));

    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/quorvel.svg")).pixmap(64, 64));
    auto* name = new QLabel(QStringLiteral("<b>QuorvelMessenger</b>"), this);
    name->setObjectName(QStringLiteral("productName"));
    auto* version = new QLabel(QStringLiteral("Version 2.0"), this);
    version->setObjectName(QStringLiteral("productVersion"));
    auto* purpose = new QLabel(QStringLiteral("Instant messages for your local network."), this);

    auto* ok = CQCoolButton::createOkButton(this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(purpose);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quorvel
