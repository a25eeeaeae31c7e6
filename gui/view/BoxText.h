#pragma once
// The compose and display boxes hold plain line breaks; messages and files carry CR LF.
#include <string>

#include <QString>

#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {

// A box's text as message bytes, every line break CR LF.
inline std::string toMessageText(const QString& boxText) {
    QString text = boxText;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toBytes(text);
}

// Message bytes as a box shows them.
inline QString toBoxText(const std::string& messageText) {
    QString text = toText(messageText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace quorvel
