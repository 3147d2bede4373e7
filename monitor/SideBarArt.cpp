#include "monitor/SideBarArt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SideBarArt {

namespace {

const QColor kInk(0x13, 0x31, 0x5c);
const QColor kAccent(0x1f, 0x8a, 0x70);
const QColor kWarm(0xe0, 0x7a, 0x1f);

void graph(QPainter &p, double s)
{
    const double w = s / 5;
    const double heights[] = {0.35, 0.6, 0.45, 0.85};
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(w * 0.5 + i * w * 1.1, s * (0.95 - heights[i]), w * 0.8, s * heights[i]), i == 3 ? kWarm : kAccent);
    p.setPen(QPen(kInk, s / 16));
    p.drawLine(QPointF(s * 0.05, s * 0.95), QPointF(s * 0.95, s * 0.95));
}

void stats(QPainter &p, double s)
{
    const QRectF r(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPie(r, 90 * 16, 250 * 16);
    p.setBrush(kWarm);
    p.drawPie(r.translated(s * 0.04, -s * 0.04), 340 * 16, 110 * 16);
}

void configuration(QPainter &p, double s)
{
    const QPointF hub(s * 0.5, s * 0.5);
    const QPointF ends[] = {{s * 0.15, s * 0.18}, {s * 0.85, s * 0.18}, {s * 0.15, s * 0.82}, {s * 0.85, s * 0.82}};
    p.setPen(QPen(kInk, s / 14));
    for (const QPointF &e : ends)
        p.drawLine(hub, e);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    for (const QPointF &e : ends)
        p.drawEllipse(e, s * 0.11, s * 0.11);
    p.setBrush(kWarm);
    p.drawEllipse(hub, s * 0.16, s * 0.16);
}

void tuner(QPainter &p, double s)
{
    const QRectF dial(s * 0.08, s * 0.2, s * 0.84, s * 0.84);
    p.setPen(QPen(kInk, s / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(dial, 0, 180 * 16);
    p.setPen(QPen(kWarm, s / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(dial, 0, 50 * 16);
    const QPointF centre = dial.center();
    const double angle = 35 * M_PI / 180;
    p.setPen(QPen(kAccent, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(std::cos(angle) * s * 0.36, -std::sin(angle) * s * 0.36));
}

void tools(QPainter &p, double s)
{
    const QRectF globe(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    p.setPen(QPen(kInk, s / 16));
    p.setBrush(QColor(0xd8, 0xee, 0xe8));
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.32, s * 0.1, s * 0.36, s * 0.8));
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.9, s * 0.5));
    p.setPen(QPen(kWarm, s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.9, s * 0.9));
}

} // namespace

QPixmap draw(Picture picture, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    switch (picture) {
    case Picture::Graph: graph(p, s); break;
    case Picture::Stats: stats(p, s); break;
    case Picture::Configuration: configuration(p, s); break;
    case Picture::Tuner: tuner(p, s); break;
    case Picture::Tools: tools(p, s); break;
    }
    return pixmap;
}

} // namespace SideBarArt
