#include "tuner/TunerArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace TunerArt {

namespace {

const QColor kNight(0x0d, 0x2b, 0x4e);
const QColor kSea(0x17, 0x5c, 0x8c);
const QColor kMint(0x3c, 0xc7, 0x9a);
const QColor kAmber(0xf2, 0x9e, 0x2e);
const QColor kMist(0xee, 0xf3, 0xf8);

QPixmap canvas(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A speed dial: a half ring with a scale, a bright arc for the speed reached and a needle.
// `r` is the dial's square; the needle points at `reach` (0 = left end, 1 = right end).
void dial(QPainter &p, const QRectF &r, double reach, bool ticks)
{
    const double w = r.width();
    const QPointF centre = r.center();
    p.setPen(QPen(kNight, w * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, 0, 180 * 16);
    p.setPen(QPen(kMint, w * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, int((1 - reach) * 180 * 16), int(reach * 180 * 16));
    if (ticks) {
        p.setPen(QPen(kSea, w * 0.018, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i <= 10; ++i) {
            const double a = M_PI * (1 - i / 10.0);
            const QPointF dir(std::cos(a), -std::sin(a));
            p.drawLine(centre + dir * (w * 0.34), centre + dir * (w * (i % 5 == 0 ? 0.26 : 0.30)));
        }
    }
    const double a = M_PI * (1 - reach);
    const QPointF tip = centre + QPointF(std::cos(a), -std::sin(a)) * (w * 0.36);
    p.setPen(QPen(kAmber, w * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, tip);
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    p.drawEllipse(centre, w * 0.07, w * 0.07);
}

} // namespace

QPixmap banner(QSize size)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), 0);
    sky.setColorAt(0, kNight);
    sky.setColorAt(1, kSea);
    p.fillRect(pixmap.rect(), sky);
    // Speed lines running out to the right.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        const double y = size.height() * (0.2 + i * 0.12);
        p.drawLine(QPointF(size.width() * (0.55 + i * 0.05), y), QPointF(size.width() - 10.0, y));
    }
    const double h = size.height();
    dial(p, QRectF(10, h * 0.18, h * 1.1, h * 1.1), 0.8, false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(h * 0.5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(h * 1.35, 0, size.width(), h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Swiftane"));
    return pixmap;
}

QPixmap headerStrip(QSize size)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0xdb, 0xe8, 0xf4));
    band.setColorAt(1, kMist);
    p.fillRect(pixmap.rect(), band);
    // The strip's two rules, near its top and bottom edges.
    p.setPen(QPen(kSea, 1));
    p.drawLine(0, 1, size.width(), 1);
    p.setPen(QPen(QColor(0xa9, 0xbf, 0xd4), 1));
    p.drawLine(0, size.height() - 2, size.width(), size.height() - 2);
    return pixmap;
}

QPixmap illustration(int side)
{
    QPixmap pixmap = canvas(QSize(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    QRadialGradient glow(QPointF(s * 0.5, s * 0.45), s * 0.55);
    glow.setColorAt(0, QColor(0xe3, 0xf4, 0xee));
    glow.setColorAt(1, QColor(0xd5, 0xe5, 0xf3));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(2, 2, s - 4, s - 4), s * 0.12, s * 0.12);

    // A monitor with the dial on its screen, and a packet arrow racing past.
    const QRectF screen(s * 0.14, s * 0.16, s * 0.72, s * 0.5);
    p.setBrush(kNight);
    p.drawRoundedRect(screen, s * 0.04, s * 0.04);
    p.setBrush(Qt::white);
    p.drawRect(screen.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
    p.setBrush(kNight);
    p.drawRect(QRectF(s * 0.45, s * 0.66, s * 0.1, s * 0.08));
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.73, s * 0.36, s * 0.04), s * 0.02, s * 0.02);
    const double d = s * 0.46;
    dial(p, QRectF(s * 0.5 - d / 2, s * 0.26, d, d), 0.72, true);

    QPainterPath arrow;
    arrow.moveTo(s * 0.1, s * 0.84);
    arrow.lineTo(s * 0.72, s * 0.84);
    arrow.lineTo(s * 0.72, s * 0.8);
    arrow.lineTo(s * 0.9, s * 0.87);
    arrow.lineTo(s * 0.72, s * 0.94);
    arrow.lineTo(s * 0.72, s * 0.9);
    arrow.lineTo(s * 0.1, s * 0.9);
    arrow.closeSubpath();
    p.setBrush(kAmber);
    p.drawPath(arrow);
    return pixmap;
}

QPixmap bottomBand(QSize size)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, kMist);
    band.setColorAt(1, QColor(0xd9, 0xe3, 0xee));
    p.fillRect(pixmap.rect(), band);
    return pixmap;
}

QIcon icon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64}) {
        QPixmap pixmap = canvas(QSize(side, side));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
        dial(p, QRectF(side * 0.12, side * 0.2, side * 0.76, side * 0.76), 0.75, side >= 32);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace TunerArt
