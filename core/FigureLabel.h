#pragma once

#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>

#include <memory>

namespace core {

class FigureShaper;

// A plain-text label for a figure that changes several times a second. A QLabel shapes its text
// again at every paint, and a mouse-selectable one keeps a rich-text document that is laid out and
// painted through a text control. This one lays its text out once per change and paints it where
// a QLabel of the same settings puts it, pixel for pixel: a one-line figure from kept glyphs of its
// digits and words (FigureShaper), anything else through a kept text layout. With setSelectable it
// handles mouse selection, Copy and Select All itself. Its size hint is that of QLabel; the owner
// fixes its size where a new text must not lay the window out again.
//
// The text is set with QLabel::setText; it is always plain text. A selection survives a new text:
// a selection of the whole text stays whole, any other is cut to the new length.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(const QString &text = {}, QWidget *parent = nullptr);
    ~FigureLabel() override;

    void setSelectable(bool on);
    bool isSelectable() const { return m_selectable; }

    bool hasSelectedText() const;
    QString selectedText() const;
    void selectAll();
    void copy() const; // the selection to the clipboard

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ensureLaidOut();
    bool layOutFromPieces();
    void layOutInFull();
    void ensureTextLayout(); // laid out, and in m_layout too
    qreal lineX(qreal advance) const;
    QRect textRect() const;
    QPointF textOrigin();
    int cursorAt(QPoint position);
    void setSelection(int anchor, int cursor);

    std::unique_ptr<FigureShaper> m_shaper; // for the font last laid out in
    int m_shaperDpi = 0;
    QTextLayout m_layout;                    // of the text laid out when m_layoutCurrent
    bool m_layoutCurrent = false;
    QList<QGlyphRun> m_runs; // the layout's glyphs, drawn without walking its lines again
    QString m_laidOutText;
    int m_laidOutWidth = -1; // of the text rectangle the lines were aligned in
    int m_laidOutAlign = 0;
    mutable int m_halfX = -1; // half the width of an 'x' in the font, once known
    qreal m_width = 0;  // widest line, without trailing blanks
    qreal m_height = 0; // all lines, leading between them
    bool m_dirty = true;
    bool m_selectable = false;
    bool m_dragging = false;
    int m_anchor = 0; // selection: [min, max) of anchor and cursor, in characters
    int m_cursor = 0;
};

} // namespace core
