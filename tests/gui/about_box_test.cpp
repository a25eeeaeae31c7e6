// The About box: name and version, picture, and its two addresses, the web site's built
// from the "Url" setting.
#include <optional>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/platform/ProfileStore.h"
#include "core/platform/ShellLaunch.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/AboutBox.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/Shell.h"
#include "gui/ui/HyperlinkLabel.h"
#include "gui/widgets/CommandPictures.h"
#include "support/SeamGuard.h"

using namespace quorvel;

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Called once before the first test; the product-picture check below relies on what it sets
    // up.
    void initTestCase() { initResources(); }
    void init() {
        // Each test gets a fresh guard, and cleanup destroys it, so no test inherits another's
        // seams.
        m_seams.emplace();
        m_opened.clear();
        // The opener set here records each address and calls done with kLaunched straight away, so
        // a click's outcome is in m_opened before the next line of the test runs.
        Shell::setOpener([this](const QString& address, Shell::Done done) {
            m_opened.append(address);
            done(shell::kLaunched);
        });
    }
    void cleanup() { m_seams.reset(); }

    void showsNameVersionPictureAndAddresses();
    void webSiteLineComesFromTheUrlSetting();
    void enterPressesOkAndTabReachesTheAddresses();

private:
    // Held in an optional so it can be built in init and destroyed in cleanup, rather than living
    // as long as the test object.
    std::optional<test::SeamGuard> m_seams;
    // One directory for the whole run; each test opens its own database file in it, so no test
    // sees another's settings.
    QTemporaryDir m_dir;
    QStringList m_opened;
};

// The email link is always present, and the web-site link is absent when the profile has no "Url".
void AboutBoxTest::showsNameVersionPictureAndAddresses() {
    // A new, empty store, so the "Url" setting has never been written.
    auto store = ProfileStore::open((m_dir.path() + QStringLiteral("/empty.db")).toStdString());
    Profile profile(*store);
    AboutBox box(profile);
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("productName"))->text(), QStringLiteral("QuorvelMessenger 2.0"));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("productPicture"))->pixmap().isNull());

    auto* email = box.findChild<HyperlinkLabel*>(QStringLiteral("emailLink"));
    QVERIFY(email);
    QCOMPARE(email->text(), AboutBox::kEmailAddress);
    // The link shows the bare address but opens it with a mailto: scheme in front.
    QCOMPARE(email->address(), QStringLiteral("mailto:") + AboutBox::kEmailAddress);
    // Without a "Url" there is no web site to visit.
    QVERIFY(!box.findChild<HyperlinkLabel*>(QStringLiteral("webSiteLink")));

    // Shown before clicking so the label is on screen to receive the mouse event.
    box.show();
    QTest::mouseClick(email, Qt::LeftButton, {}, email->rect().center());
    QCOMPARE(m_opened, QStringList{QStringLiteral("mailto:") + AboutBox::kEmailAddress});
    // The link counts as visited once the opener has reported kLaunched for it.
    QVERIFY(email->visited());
}

void AboutBoxTest::webSiteLineComesFromTheUrlSetting() {
    auto store = ProfileStore::open((m_dir.path() + QStringLiteral("/url.db")).toStdString());
    Profile profile(*store);
    // Written before the box is built, since the box reads the setting when it is constructed.
    settings::Url.write(profile, "www.quorvel.example/messenger");
    AboutBox box(profile);
    auto* webSite = box.findChild<HyperlinkLabel*>(QStringLiteral("webSiteLink"));
    QVERIFY(webSite);
    QCOMPARE(webSite->text(), QStringLiteral("http://www.quorvel.example/messenger"));
    QCOMPARE(webSite->toolTip(), QStringLiteral("http://www.quorvel.example/messenger"));
    box.show();
    QTest::mouseClick(webSite, Qt::LeftButton, {}, webSite->rect().center());
    QCOMPARE(m_opened, QStringList{QStringLiteral("http://www.quorvel.example/messenger")});
}

// Checks the keyboard path: OK is the default button, Tab order runs OK, email link, web-site
// link, and both Return and Space activate a link.
void AboutBoxTest::enterPressesOkAndTabReachesTheAddresses() {
    auto store = ProfileStore::open((m_dir.path() + QStringLiteral("/keys.db")).toStdString());
    Profile profile(*store);
    settings::Url.write(profile, "www.quorvel.example");
    AboutBox box(profile);
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* email = box.findChild<HyperlinkLabel*>(QStringLiteral("emailLink"));
    auto* webSite = box.findChild<HyperlinkLabel*>(QStringLiteral("webSiteLink"));
    QVERIFY(ok && email && webSite);
    QVERIFY(ok->isDefault());

    // Opened: OK has the focus, and Enter closes the box without opening anything.
    box.show();
    // Focus is only settled once the window is active, so the focus checks must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(QApplication::focusWidget(), ok);
    // The key goes to whatever has focus, which mimics a real key press more closely than sending
    // it to the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!box.isVisible());
    // Enter on the default button accepts the dialog, which also hides it.
    QCOMPARE(box.result(), int(QDialog::Accepted));

    // Tab goes on to the addresses, and Enter opens the one that has the focus.
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    // A single Tab from OK lands on the email link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), email);
    QTest::keyClick(email, Qt::Key_Return);
    QCOMPARE(m_opened, QStringList{QStringLiteral("mailto:") + AboutBox::kEmailAddress});
    QTest::keyClick(email, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), webSite);
    QTest::keyClick(webSite, Qt::Key_Space);
    QCOMPARE(m_opened.last(), QStringLiteral("http://www.quorvel.example"));
    // Opening an address from a link leaves the box open.
    QVERIFY(box.isVisible());
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
