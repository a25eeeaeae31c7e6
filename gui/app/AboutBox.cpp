/*
 * Builds the About box once, in its constructor: a picture on the left and, beside it, the product
 * name in bold, a line on what the program is for, a mail link and, only when the profile's Url
 * setting is not blank, a web-site link. The OK button sits centred below the rest. Nothing
 * changes after construction, so the box is shown modally and then dropped.
 */
#include "gui/app/AboutBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "core/settings/ProfileValues.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"
#include "gui/ui/HyperlinkLabel.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

const QString AboutBox::kProductName = QStringLiteral("QuorvelMessenger 2.0");
const QString AboutBox::kEmailAddress = QStringLiteral("support@quorvel.example");

AboutBox::AboutBox(const Profile& profile, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About QuorvelMessenger"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("productPicture"));
    picture->setPixmap(QIcon(QStringLiteral(":/icons/quorvel.svg")).pixmap(64, 64));
    auto* name = new QLabel(kProductName, this);
    name->setObjectName(QStringLiteral("productName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* purpose = new QLabel(QStringLiteral("Instant messages for your local network."), this);

    auto* email = new HyperlinkLabel(kEmailAddress, this);
    email->setObjectName(QStringLiteral("emailLink"));
    // The label shows the bare address, while the address it opens carries the mailto: scheme in
    // front.
    email->setAddress(QStringLiteral("mailto:") + kEmailAddress);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(purpose);
    texts->addSpacing(8);
    texts->addWidget(email, 0, Qt::AlignLeft);
    // The setting is trimmed first, so a value of only spaces counts as empty and leaves the
    // web-site line out.
    const QString url = toText(settings::Url.read(profile)).trimmed();
    if (!url.isEmpty()) {
        auto* webSite = new HyperlinkLabel(QStringLiteral("http://") + url, this);
        webSite->setObjectName(QStringLiteral("webSiteLink"));
        texts->addWidget(webSite, 0, Qt::AlignLeft);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    CQCoolButton* ok = CQCoolButton::createOkButton(this);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // SetFixedSize pins the dialog to its layout's size hint, so the box cannot be resized and
    // fits whichever lines were added above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Enter closes the box; the addresses are reached with Tab.
    ok->setFocus();
}

}  // namespace quorvel
