/*
 * Draws the tray icons by count. An index of zero or less gives the program's own icon from the
 * resources, one to ten a red disc with the number in yellow, and anything above ten a yellow star
 * on the disc. Each icon holds pixmaps at six sizes so that the platform can pick the closest one.
 */
#include "gui/view/CountIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace quorvel {
namespace {

const QColor kDisc(204, 0, 0);
const QColor kMark(255, 255, 0);

// Ten points alternate between the outer radius and an inner one of 0.42 of it, starting straight
// up at -π/2 and stepping 36°, which gives a five-pointed star.
QPainterPath starPath(const QPointF& centre, qreal outer) {
    const qreal inner = outer * 0.42;
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

QPixmap drawCount(int index, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDisc);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    painter.setBrush(kMark);
    const QPointF centre(size / 2.0, size / 2.0);
    // The star stands in for counts above ten.
    if (index > 10) {
        painter.drawPath(starPath(centre, size * 0.42));
        return pixmap;
    }
    const QString digits = QString::number(index);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Two digits need a narrower face to stay inside the disc.
    font.setPixelSize(digits.size() == 1 ? int(size * 0.78) : int(size * 0.58));
    if (digits.size() > 1) {
        font.setStretch(QFont::Condensed);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -size / 16.0);
    }
    painter.setFont(font);
    painter.setPen(kMark);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, digits);
    return pixmap;
}

}  // namespace

QIcon drawCountIcon(int index) {
    if (index <= 0) {
        return QIcon(QStringLiteral(":/icons/quorvel.svg"));
    }
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        // Indexes above kCountIconCount - 1 get the same picture as that index.
        icon.addPixmap(drawCount(qMin(index, kCountIconCount - 1), size));
    }
    return icon;
}

}  // namespace quorvel
