// The hyperlink label driven as a user would: what a click opens, what the launch result
// makes of it (visited colour, or a beep and the reason), and what it draws.
#include <optional>

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/platform/ShellLaunch.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Shell.h"
#include "gui/desktop/Sound.h"
#include "gui/ui/HyperlinkLabel.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::TestBoxes;

namespace {

// Converted to RGB32 so each pixel is stored opaque, which lets pixel() be compared exactly
// against QColor::rgb() in the helpers below.
QImage snapshot(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Counts only exact matches, so blended edge pixels of antialiased text are not counted; a count
// of zero means not one pixel of precisely that colour was drawn.
int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
    return count;
}

// The longest unbroken horizontal run of the colour: the underline.
int longestRun(const QImage& image, const QColor& colour) {
    // Keeps the longest run over all rows, while run restarts on every row and on any other
    // colour: a row reading A A B A A A gives 3.
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixel(x, y) == colour.rgb() ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Clicks at the centre so the press and the release both land on the label.
void click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

}  // namespace

// init gives each test a fresh SeamGuard and swaps the shell opener for a lambda that records
// every address and either answers at once with m_result or keeps the callback in m_pending when
// m_deferred is set; cleanup destroys the guard after each test.
class HyperlinkLabelTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_seams.emplace();
        m_opened.clear();
        m_pending = nullptr;
        m_result = shell::kLaunched;
        // The lambda reads m_deferred and m_result when it is called, not when it is installed, so
        // resetting m_deferred afterwards still works, and a test can set either one before it
        // clicks.
        Shell::setOpener([this](const QString& address, Shell::Done done) {
            m_opened.append(address);
            if (m_deferred)
                m_pending = std::move(done);
            else
                done(m_result);
        });
        m_deferred = false;
    }
    void cleanup() { m_seams.reset(); }

    void opensItsCaptionUntilGivenAnAddress();
    void launchResult_data();
    void launchResult();
    void drawsLinkAndVisitedColoursUnderlined();
    void keyboardAndMouseOpenIt();
    void keyboardOpensOnlyAfterTab_data();
    void keyboardOpensOnlyAfterTab();
    void resultArrivingAfterTheLabelIsGoneIsDropped();

private:
    // Held in an optional so it can be built anew in init and destroyed in cleanup; tests read the
    // recorded sounds through it.
    std::optional<test::SeamGuard> m_seams;
    QStringList m_opened;
    int m_result = shell::kLaunched;
    bool m_deferred = false;
    // The callback kept back when deferred, so a test can deliver the result later.
    Shell::Done m_pending;
};

// The address defaults to the caption; setAddress changes the tool tip and what a click opens, but
// the caption stays.
void HyperlinkLabelTest::opensItsCaptionUntilGivenAnAddress() {
    HyperlinkLabel label(QStringLiteral("http://caption.example/"));
    label.show();
    QCOMPARE(label.address(), QStringLiteral("http://caption.example/"));
    QCOMPARE(label.toolTip(), QStringLiteral("http://caption.example/"));
    click(label);
    QCOMPARE(m_opened, QStringList{QStringLiteral("http://caption.example/")});

    label.setAddress(QStringLiteral("mailto:someone@quorvel.example"));
    QCOMPARE(label.toolTip(), QStringLiteral("mailto:someone@quorvel.example"));
    QCOMPARE(label.text(), QStringLiteral("http://caption.example/"));
    click(label);
    QCOMPARE(m_opened.last(), QStringLiteral("mailto:someone@quorvel.example"));
}

// In these rows 33 and 42 count as opened, while 32, 31, 0 and 17 each give a warning box with the
// reason shown.
void HyperlinkLabelTest::launchResult_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");  // empty: opened, no box
    QTest::newRow("33 opened") << 33 << QString();
    QTest::newRow("42 opened") << 42 << QString();
    QTest::newRow("32 failed") << 32
                               << QStringLiteral(
                                      "Unable to open hyperlink:\n\nThe specified dynamic-link library was not found.");
    QTest::newRow("no program") << 31
                                << QStringLiteral("Unable to open hyperlink:\n\nThere is no application associated\n"
                                                  "with the given filename extension.");
    QTest::newRow("out of resources") << 0
                                      << QStringLiteral("Unable to open hyperlink:\n\nThe operating system is out\nof "
                                                        "memory or resources.");
    QTest::newRow("unknown") << 17 << QStringLiteral("Unable to open hyperlink:\n\nUnknown Error (17) occurred.");
}

void HyperlinkLabelTest::launchResult() {
    QFETCH(int, result);
    QFETCH(QString, box);
    m_result = result;
    HyperlinkLabel label(QStringLiteral("http://www.quorvel.example/"));
    label.show();
    click(label);

    // The label turns visited only when the launch counted as opened.
    QCOMPARE(label.visited(), box.isEmpty());
    if (box.isEmpty()) {
        QVERIFY(TestBoxes::shown().isEmpty());
        QVERIFY(m_seams->sounds.isEmpty());
        return;
    }
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().text, box);
    QCOMPARE(TestBoxes::shown().first().icon, AppMessageBox::Icon::Warning);
    // A failure plays the exclamation sound once, along with exactly one warning box.
    QCOMPARE(m_seams->sounds, QStringList{QStringLiteral("event:SystemExclamation")});
}

void HyperlinkLabelTest::drawsLinkAndVisitedColoursUnderlined() {
    HyperlinkLabel label(QStringLiteral("http://www.quorvel.example/"));
    label.resize(label.sizeHint());
    QCOMPARE(label.textColour(), QColor(0, 0, 238));

    // Underlined in the link colour: a line about as long as the text.
    const int textWidth = label.fontMetrics().horizontalAdvance(label.text());
    QImage image = snapshot(label);
    QVERIFY2(longestRun(image, QColor(0, 0, 238)) > textWidth * 3 / 4, "no underline in the link colour");
    QCOMPARE(pixelsOf(image, QColor(85, 26, 139)), 0);

    // 33 counts as opened, so the click below turns the label visited and switches it to the
    // visited colour.
    m_result = 33;
    label.show();
    click(label);
    QCOMPARE(label.textColour(), QColor(85, 26, 139));
    image = snapshot(label);
    QVERIFY(longestRun(image, QColor(85, 26, 139)) > textWidth * 3 / 4);
    QCOMPARE(pixelsOf(image, QColor(0, 0, 238)), 0);

    // With no underline, the longest run of the visited colour must fall under a quarter of the
    // text width, for example under 50 pixels for 200.
    label.setUnderline(false);
    QVERIFY(longestRun(snapshot(label), QColor(85, 26, 139)) < textWidth / 4);

    // The label is still visited here, so the second colour is the one drawn; after
    // setVisited(false) the first one is drawn.
    label.setColours(QColor(200, 0, 0), QColor(0, 120, 0));
    QVERIFY(pixelsOf(snapshot(label), QColor(0, 120, 0)) > 0);
    label.setVisited(false);
    QVERIFY(pixelsOf(snapshot(label), QColor(200, 0, 0)) > 0);
}

void HyperlinkLabelTest::keyboardAndMouseOpenIt() {
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* label = new HyperlinkLabel(QStringLiteral("http://www.quorvel.example/"), &window);
    label->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Pressed on it but let go elsewhere: nothing opens.
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().bottomRight() + QPoint(20, 20));
    QVERIFY(m_opened.isEmpty());
    QTest::mouseClick(label, Qt::RightButton, {}, label->rect().center());
    QVERIFY(m_opened.isEmpty());

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Space);
    QTest::keyClick(label, Qt::Key_Return);
    // Space and Return each open the link once, so two opens.
    QCOMPARE(m_opened.size(), 2);
}

void HyperlinkLabelTest::keyboardOpensOnlyAfterTab_data() {
    QTest::addColumn<int>("reason");
    // In these rows only the two Tab reasons give both the focus frame and opening on Enter.
    QTest::addColumn<bool>("opens");  // Enter opens it, and it shows a focus frame
    QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("shift tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("window opened") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("set by program") << int(Qt::OtherFocusReason) << false;
}

void HyperlinkLabelTest::keyboardOpensOnlyAfterTab() {
    QFETCH(int, reason);
    QFETCH(bool, opens);
    QDialog dialog;
    auto* label = new HyperlinkLabel(QStringLiteral("http://www.quorvel.example/"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->move(0, 40);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Putting focus on the button first makes the label's setFocus a real focus change that
    // carries the chosen reason.
    ok->setFocus(Qt::OtherFocusReason);
    label->setFocus(Qt::FocusReason(reason));
    QVERIFY(label->hasFocus());
    const QImage focused = snapshot(*label);
    ok->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = snapshot(*label);
    // A frame drawn only under keyboard focus makes the two snapshots differ.
    QCOMPARE(focused != unfocused, opens);

    label->setFocus(Qt::FocusReason(reason));
    QVERIFY(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Return);
    QCOMPARE(m_opened.size(), opens ? 1 : 0);
    // Otherwise Enter is the default button's.
    QCOMPARE(dialog.isVisible(), opens);
}

void HyperlinkLabelTest::resultArrivingAfterTheLabelIsGoneIsDropped() {
    m_deferred = true;
    // Created without a parent so it can be deleted before the stored callback runs.
    auto* label = new HyperlinkLabel(QStringLiteral("http://www.quorvel.example/"));
    label->show();
    click(*label);
    QVERIFY(m_pending);
    delete label;
    // The result comes after the label is gone; neither a box nor a sound may follow.
    m_pending(2);
    QVERIFY(TestBoxes::shown().isEmpty());
    QVERIFY(m_seams->sounds.isEmpty());
}

QTEST_MAIN(HyperlinkLabelTest)
#include "hyperlink_label_test.moc"
