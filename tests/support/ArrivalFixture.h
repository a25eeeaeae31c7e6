#pragma once
// The main view with a fixed date and time line, and records as another copy of the
// program sends them: what the arrival, navigation and auto-answer tests share.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "core/net/WireFormat.h"
#include "support/ViewFixture.h"

namespace quorvel::test {

inline const QString kDate = QStringLiteral("Tuesday, 14 November 2023");
inline const QString kTime = QStringLiteral("22:13:20");
inline const QString kSorry =
    QStringLiteral("Sorry, can't accept more than 100 messages.\n Try send your message later.");

class FixedFormatter final : public quorvel::DateTimeFormatter {
public:
    std::string longDate(std::time_t) const override { return kDate.toStdString(); }
    std::string timeWithSeconds(std::time_t) const override { return kTime.toStdString(); }
};

// A record as another copy of the program sends it.
inline quorvel::IncomingMessage record(const std::string& body, const std::string& senderName = "pc1",
                                       const std::string& peer = "127.0.0.2") {
    return {quorvel::wire::encode("Alice", body, senderName, "alice@example.org"), peer, {}};
}

// The display line the view puts above every message: the boxes show plain line breaks.
inline QString shownText(const QString& body) {
    return kDate + QStringLiteral(", ") + kTime + QLatin1Char('\n') + body;
}

// The view with the fixed date and time line.
struct ArrivalFixture : ViewFixture {
    FixedFormatter formatter;

    CZx20View& makeArrivalView() {
        view = std::make_unique<CZx20View>(*profile, ui, nullptr, clock, formatter);
        view->resize(305, 400);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("view not exposed");
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            qWarning("view not active");
        return *view;
    }
    QPlainTextEdit* display() const { return control<QPlainTextEdit>("displayEdit"); }
    QPlainTextEdit* compose() const { return control<QPlainTextEdit>("composeEdit"); }
    QComboBox* destination() const { return control<QComboBox>("destinationCombo"); }
    QCheckBox* autoAnswerBox() const { return control<QCheckBox>("autoAnswerCheck"); }
    // From 127.0.0.2 up to the 40th message, then from further addresses 40 at a time: one
    // address may hold only half of the list.
    void receive(int count) {
        for (int i = 1; i <= count; ++i)
            view->receiveMessage(
                record("Message " + std::to_string(i), "pc1", "127.0.0." + std::to_string(2 + (i - 1) / 40)), true);
    }
};

}  // namespace quorvel::test
