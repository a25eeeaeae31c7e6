#include "gui/widgets/ShortenedName.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace quorvel::widgets {

QString shortenedName(const QString& name, int maxLength) {
    static const QString kDots = QStringLiteral("...");
    // Where each visible character ends.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
        ends.append(at);
    const qsizetype characters = ends.size();
    if (characters <= maxLength || maxLength <= kDots.size())
        return name;
    // The start gets the odd character: it is what the user reads first.
    const qsizetype kept = maxLength - kDots.size();
    const qsizetype head = kept - kept / 2;
    const qsizetype tail = kept / 2;
    const qsizetype headEnd = ends[head - 1];
    const qsizetype tailStart = ends[characters - tail - 1];
    return name.left(headEnd) + kDots + name.mid(tailStart);
}

}  // namespace quorvel::widgets
