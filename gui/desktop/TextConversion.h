#pragma once
// The program keeps text as the bytes of the user's locale; Qt shows QStrings.
#include <string>

#include <QString>

namespace quorvel {

inline QString toText(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace quorvel
