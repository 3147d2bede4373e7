#pragma once

#include "core/PictureSurface.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace core {

// A widget to draw on that keeps its picture: drawing goes into an image the widget shows, so
// a covered or resized window repaints without asking its owner.
class PictureBox : public QWidget, public PictureSurface {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    bool autoRedraw() const override { return m_autoRedraw; }
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }
    void clear() override;
    int borderStyle() const override { return m_borderStyle; }
    void setBorderStyle(int style);
    int scaleMode() const override { return m_scaleMode; }
    void setScaleMode(int mode) override { m_scaleMode = mode; }
    QColor backColor() const override { return m_backColor; }
    void setBackColor(const QColor &color) override;
    double scaleWidth() const override;
    double scaleHeight() const override;
    void drawLine(QPointF from, QPointF to, const QColor &color) override;
    void drawRectOutline(QPointF corner1, QPointF corner2, const QColor &color) override;
    void beginBatch() override { m_batching = true; }
    void endBatch() override;
    void keepBackdrop(const QByteArray &key) override;
    bool restoreBackdrop(const QByteArray &key) override;

    QImage image() const; // the picture as shown, lines drawn over the kept backdrop included

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect innerRect() const;
    void ensureImage();
    // The painter of the batch, opened on first use; a plain painter outside a batch.
    template <class Paint>
    void paint(Paint &&draw);
    void flattenLines(); // the lines into the image: before anything else is drawn over them
    void drawLinesOn(QPainter &p) const;
    void showUnbatched();
    bool sameAsShown() const;

    QImage m_image; // the picture, less m_lines
    QColor m_backColor = Qt::white;
    bool m_autoRedraw = false;
    int m_borderStyle = BorderFixedSingle;
    int m_scaleMode = ScaleTwips;
    bool m_batching = false;
    std::unique_ptr<QPainter> m_painter; // open only inside a batch
    QImage m_backdrop;                   // shares its pixels with the image until either is drawn on
    QByteArray m_backdropKey;
    // The last lines drawn in a batch, all of one colour, kept over the image as lines and drawn
    // in paintEvent with one pen: the same pixels as one call each, since every segment is still
    // stroked on its own. A graph drawn over a kept backdrop thus costs no copy of the backdrop.
    QList<QLineF> m_lines;
    QColor m_linesColor;
    // The picture as the last batch left it on screen: m_image (sharing its pixels) and m_lines.
    QImage m_shownImage;
    QList<QLineF> m_shownLines;
    QColor m_shownLinesColor;
};

} // namespace core
