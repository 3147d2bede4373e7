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

    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect innerRect() const;
    void ensureImage();
    // The painter of the batch, opened on first use; a plain painter outside a batch.
    template <class Paint>
    void paint(Paint &&draw);
    void flushLines();
    void finishBatchPainter()
    {
        flushLines();
        m_painter.reset();
    }
    void showUnbatched();
    bool sameAsShown() const;

    QImage m_image;
    QColor m_backColor = Qt::white;
    bool m_autoRedraw = false;
    int m_borderStyle = BorderFixedSingle;
    int m_scaleMode = ScaleTwips;
    bool m_batching = false;
    std::unique_ptr<QPainter> m_painter; // open only inside a batch
    QImage m_backdrop;                   // shares its pixels with the image until either is drawn on
    QImage m_shown;                      // the image as the last batch left it
    QByteArray m_backdropKey;
    // A batch's lines in one colour, drawn together with one pen: the same pixels as one call
    // each, since every segment is still stroked on its own.
    QList<QLineF> m_lines;
    QColor m_linesColor;
};

} // namespace core
