/*
 * Builds the dialog that says help cannot be shown: fixed paragraphs with two clickable addresses
 * between them, then the caller's reason in bold when one is given, then an OK button that starts
 * with the focus.
 */
#include "gui/ui/HtmlHelpMissingDialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/ui/HyperlinkLabel.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

// Plain text format keeps a reason such as a path from being read as rich text, and wrapping fits
// long lines into the dialog's fixed width.
QLabel* paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

const QString HtmlHelpMissingDialog::kBrowserAddress = QStringLiteral("https://www.mozilla.org/firefox/");
const QString HtmlHelpMissingDialog::kHelpRuntimeAddress =
    QStringLiteral("https://www.freedesktop.org/wiki/Software/xdg-utils/");

HtmlHelpMissingDialog::HtmlHelpMissingDialog(const QString& reason, QWidget* parent)
    : QDialog(parent), m_reason(reason) {
    setObjectName(QStringLiteral("htmlHelpMissing"));
    setWindowTitle(QStringLiteral("HTML Help Support NOT Installed!"));

    // Each link's caption is also its address, since HyperlinkLabel opens its caption when no
    // other address is set.
    auto* browser = new HyperlinkLabel(kBrowserAddress, this);
    browser->setObjectName(QStringLiteral("browserLink"));
    auto* runtime = new HyperlinkLabel(kHelpRuntimeAddress, this);
    runtime->setObjectName(QStringLiteral("helpRuntimeLink"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        paragraph(QStringLiteral("Sorry, but you don't have HTML Help support installed. You need install "
                                 "latest version (at least 4.0) of Microsoft Internet Explorer from"),
                  this));
    layout->addWidget(browser, 0, Qt::AlignHCenter);
    layout->addWidget(
        paragraph(QStringLiteral("or you may use Internet Explorer 3.x and HTML Help Run-time component from"), this));
    layout->addWidget(runtime, 0, Qt::AlignHCenter);
    layout->addWidget(
        paragraph(QStringLiteral("or you can install Microsoft Windows 98 or Microsoft Windows NT 5.0. In "
                                 "others case you can't use on-line help in QuorvelMessenger."),
                  this));
    // An empty reason leaves out both the bold line and the 6 px gap above it.
    if (!reason.isEmpty()) {
        QLabel* here = paragraph(reason, this);
        here->setObjectName(QStringLiteral("reason"));
        QFont bold = here->font();
        bold.setBold(true);
        here->setFont(bold);
        layout->addSpacing(6);
        layout->addWidget(here);
    }
    layout->addSpacing(6);
    CQCoolButton* ok = CQCoolButton::createOkButton(this);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The width is 62 average character widths of the dialog's font, which is 434 px at 7 px per
    // character. The paragraphs wrap to this width.
    setFixedWidth(fontMetrics().averageCharWidth() * 62);
    // Enter closes the dialog; the addresses are reached with Tab.
    ok->setFocus();
}

}  // namespace quorvel
