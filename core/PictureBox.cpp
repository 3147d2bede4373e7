#include "core/PictureBox.h"

#include <QPainter>

#include <cstring>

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
        finishBatchPainter();
        m_backdropKey.clear(); // drawn for the old size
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
    finishBatchPainter();
    m_image.fill(m_backColor);
    if (!m_batching)
        showUnbatched();
}

void PictureBox::showUnbatched()
{
    // Drawn outside a batch: the next batch compares with nothing and repaints.
    m_shown = QImage();
    update();
}

template <class Paint>
void PictureBox::paint(Paint &&draw)
{
    ensureImage();
    flushLines(); // drawing order is kept
    if (!m_batching) {
        QPainter p(&m_image);
        draw(p);
        showUnbatched();
        return;
    }
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_image);
    draw(*m_painter);
}

void PictureBox::endBatch()
{
    finishBatchPainter();
    m_batching = false;
    // A batch that drew the picture already shown (a quiet graph) needs no repaint: comparing
    // costs far less than painting and flushing the widget again.
    if (!sameAsShown()) {
        m_shown = m_image;
        update();
    }
}

// Byte for byte: a difference in the unused byte of a pixel only costs a repaint. (QImage's own
// comparison goes pixel by pixel and cost more than the lines drawn.)
bool PictureBox::sameAsShown() const
{
    if (m_shown.isNull() || m_shown.size() != m_image.size() || m_shown.format() != m_image.format() ||
        m_shown.bytesPerLine() != m_image.bytesPerLine())
        return false;
    return m_shown.constBits() == m_image.constBits() ||
           std::memcmp(m_shown.constBits(), m_image.constBits(), size_t(m_image.sizeInBytes())) == 0;
}

void PictureBox::flushLines()
{
    if (m_lines.isEmpty())
        return;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setPen(QPen(m_linesColor, 0));
    m_painter->drawLines(m_lines.constData(), int(m_lines.size()));
    m_lines.clear();
}

void PictureBox::keepBackdrop(const QByteArray &key)
{
    ensureImage();
    finishBatchPainter(); // everything drawn so far is in the image
    m_backdrop = m_image;
    m_backdropKey = key;
}

bool PictureBox::restoreBackdrop(const QByteArray &key)
{
    ensureImage();
    if (key.isEmpty() || key != m_backdropKey)
        return false;
    finishBatchPainter();
    m_image = m_backdrop; // copied when next drawn on
    if (!m_batching)
        showUnbatched();
    return true;
}

double PictureBox::scaleWidth() const { return innerRect().width(); }
double PictureBox::scaleHeight() const { return innerRect().height(); }

void PictureBox::drawLine(QPointF from, QPointF to, const QColor &color)
{
    if (m_batching) {
        ensureImage();
        if (!m_lines.isEmpty() && color != m_linesColor)
            flushLines();
        m_linesColor = color;
        m_lines.append(QLineF(from, to));
        return;
    }
    paint([&](QPainter &p) {
        p.setPen(QPen(color, 0));
        p.drawLine(from, to);
    });
}

void PictureBox::drawRectOutline(QPointF corner1, QPointF corner2, const QColor &color)
{
    paint([&](QPainter &p) {
        p.setPen(QPen(color, 0));
        p.drawRect(QRectF(corner1, corner2).normalized());
    });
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
