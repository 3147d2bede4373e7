#include "core/PictureBox.h"

#include <QPainter>

namespace core {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PictureBox::innerRect() const
{
    const int inset = m_borderStyle == BorderFixedSingle ? 1 : 0;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void PictureBox::ensureImage()
{
    const QSize size = innerRect().size().expandedTo(QSize(1, 1));
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(m_backColor);
    }
}

void PictureBox::setBorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void PictureBox::setBackColor(const QColor &color)
{
    m_backColor = color;
    clear();
}

void PictureBox::clear()
{
    ensureImage();
    m_image.fill(m_backColor);
    update();
}

double PictureBox::scaleWidth() const { return innerRect().width(); }
double PictureBox::scaleHeight() const { return innerRect().height(); }

void PictureBox::drawLine(QPointF from, QPointF to, const QColor &color)
{
    ensureImage();
    QPainter p(&m_image);
    p.setPen(QPen(color, 0));
    p.drawLine(from, to);
    update();
}

void PictureBox::drawRectOutline(QPointF corner1, QPointF corner2, const QColor &color)
{
    ensureImage();
    QPainter p(&m_image);
    p.setPen(QPen(color, 0));
    p.drawRect(QRectF(corner1, corner2).normalized());
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_borderStyle == BorderFixedSingle) {
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect inner = innerRect();
    if (m_image.isNull())
        p.fillRect(inner, m_backColor);
    else
        p.drawImage(inner.topLeft(), m_image);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureImage();
}

} // namespace core
