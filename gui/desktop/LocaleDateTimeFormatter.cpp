#include "gui/desktop/LocaleDateTimeFormatter.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace quorvel {
namespace {

QDateTime localTime(std::time_t when) { return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(when)); }

// The locale's long time format without its time-zone part, so it keeps the seconds and
// nothing else beyond the short format.
QString timeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // One per thread: the listener's and the window's may format at the same time.
    thread_local const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

}  // namespace

std::string LocaleDateTimeFormatter::longDate(std::time_t when) const {
    return QLocale::system().toString(localTime(when).date(), QLocale::LongFormat).toLocal8Bit().toStdString();
}

std::string LocaleDateTimeFormatter::timeWithSeconds(std::time_t when) const {
    const QLocale locale = QLocale::system();
    return locale.toString(localTime(when).time(), timeFormat(locale)).toLocal8Bit().toStdString();
}

}  // namespace quorvel
