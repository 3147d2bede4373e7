#include "core/PictureBox.h"

#include <QPaintEvent>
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
        m_lines.clear();
        m_painter.reset();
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
    m_lines.clear(); // covered by the fill
    m_painter.reset();
    m_image.fill(m_backColor);
    if (!m_batching)
        showUnbatched();
}

void PictureBox::showUnbatched()
{
    // Drawn outside a batch: the next batch compares with nothing and repaints.
    m_shownImage = QImage();
    update(innerRect());
}

template <class Paint>
void PictureBox::paint(Paint &&draw)
{
    ensureImage();
    flattenLines(); // drawing order is kept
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
    m_painter.reset();
    m_batching = false;
    // A batch that drew the picture already shown (a quiet graph) needs no repaint: comparing
    // costs far less than painting and flushing the widget again.
    if (!sameAsShown()) {
        m_shownImage = m_image;
        m_shownLines = m_lines;
        m_shownLinesColor = m_linesColor;
        update(innerRect()); // the border stays as it is
    }
}

// The same lines over the same image. Images are compared byte for byte unless they share their
// pixels (a backdrop put back): a difference in the unused byte of a pixel only costs a repaint.
// (QImage's own comparison goes pixel by pixel and cost more than the lines drawn.)
bool PictureBox::sameAsShown() const
{
    if (m_shownImage.isNull() || m_shownLines != m_lines ||
        (!m_lines.isEmpty() && m_shownLinesColor != m_linesColor))
        return false;
    if (m_shownImage.size() != m_image.size() || m_shownImage.format() != m_image.format() ||
        m_shownImage.bytesPerLine() != m_image.bytesPerLine())
        return false;
    return m_shownImage.constBits() == m_image.constBits() ||
           std::memcmp(m_shownImage.constBits(), m_image.constBits(), size_t(m_image.sizeInBytes())) == 0;
}

void PictureBox::drawLinesOn(QPainter &p) const
{
    p.setPen(QPen(m_linesColor, 0));
    p.drawLines(m_lines.constData(), int(m_lines.size()));
}

void PictureBox::flattenLines()
{
    if (m_lines.isEmpty())
        return;
    if (m_batching) {
        if (!m_painter)
            m_painter = std::make_unique<QPainter>(&m_image);
        drawLinesOn(*m_painter);
    } else {
        QPainter p(&m_image);
        drawLinesOn(p);
    }
    m_lines.clear();
}

QImage PictureBox::image() const
{
    if (m_lines.isEmpty())
        return m_image;
    QImage picture = m_image.copy();
    QPainter p(&picture);
    drawLinesOn(p);
    return picture;
}

void PictureBox::keepBackdrop(const QByteArray &key)
{
    ensureImage();
    flattenLines(); // everything drawn so far is in the image
    m_painter.reset();
    m_backdrop = m_image;
    m_backdropKey = key;
}

bool PictureBox::restoreBackdrop(const QByteArray &key)
{
    ensureImage();
    if (key.isEmpty() || key != m_backdropKey)
        return false;
    m_lines.clear(); // drawn over what is put back
    m_painter.reset();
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
            flattenLines();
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

void PictureBox::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_borderStyle == BorderFixedSingle && !innerRect().contains(event->rect())) {
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect inner = innerRect();
    if (m_image.isNull()) {
        p.fillRect(inner, m_backColor);
        return;
    }
    p.drawImage(inner.topLeft(), m_image);
    if (!m_lines.isEmpty()) {
        // Clipped as drawing into the image clips them, and at the same place: a whole-pixel shift
        // leaves every stroked pixel where it was relative to the image.
        p.setClipRect(QRect(inner.topLeft(), m_image.size()), Qt::IntersectClip);
        p.translate(inner.topLeft());
        drawLinesOn(p);
    }
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureImage();
}

} // namespace core
