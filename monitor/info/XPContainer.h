#pragma once

#include "monitor/info/PropertyBag.h"

#include <QFont>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace info {

// A rounded panel that holds other controls like a frame: a two-colour gradient body, a gradient
// header strip with a caption and an optional icon (Style 0), and a one-pixel ring; the control is
// clipped to its rounded outline. All lengths are pixels. Colours are OLE colours: 0x00BBGGRR (red
// in the low byte), or a system colour 0x80000000 | index.
class XPContainer : public QWidget {
    Q_OBJECT
public:
    using OleColor = std::uint32_t;

    explicit XPContainer(QWidget *parent = nullptr);

    OleColor BackDarkColor() const { return m_backDark; }
    OleColor BackLightColor() const { return m_backLight; }
    OleColor BorderColor() const { return m_border; }
    QString Caption() const { return m_caption; }
    OleColor HeaderDarkColor() const { return m_headerDark; }
    OleColor HeaderLightColor() const { return m_headerLight; }
    int Style() const { return m_style; }
    OleColor TextColor() const { return m_text; }
    int Theme() const { return m_theme; }
    int HeaderHeight() const { return m_headerHeight; }
    QFont HeaderFont() const { return m_headerFont; }
    int CaptionAlignment() const { return m_captionAlignment; }
    QPixmap HeaderIcon() const { return m_headerIcon; }
    int Curvature() const { return m_curvature; }
    int HeaderGradient() const { return m_headerGradient; }
    int BackGradient() const { return m_backGradient; }

    // Each setter stores the value, reports it changed and repaints.
    void setBackDarkColor(OleColor value);
    void setBackLightColor(OleColor value);
    void setBorderColor(OleColor value);
    void setCaption(const QString &value);
    void setHeaderDarkColor(OleColor value);
    void setHeaderLightColor(OleColor value);
    void setStyle(int value);
    void setTextColor(OleColor value);
    // Sets the six colours from the theme table (0-11); any other number changes no colour.
    void setTheme(int value);
    void setHeaderHeight(int value);
    void setHeaderFont(const QFont &value);
    void setCaptionAlignment(int value);
    void setHeaderIcon(const QPixmap &value);
    void setCurvature(int value);
    void setHeaderGradient(int value);
    void setBackGradient(int value);

    // Properties that differ from their defaults, in the fixed order; and back: every property from
    // the bag or its default, the six colours as saved (the theme table is not applied).
    void WriteProperties(PropertyBag &bag) const;
    void ReadProperties(const PropertyBag &bag);

    // Paints a gradient from StartCol to EndCol (RGB, 0x00BBGGRR) into the rectangle at (X, Y) of
    // fWidth x fHeight: FillType 0 top to bottom, any other value left to right. One stripe per
    // pixel row or column and one more past the end, which has the end colour.
    static void FillGradients(QPainter &vHDc, int StartCol, int EndCol, int X, int Y, int fWidth, int fHeight,
                              int FillType);
    // An OLE colour as RGB (0x00BBGGRR), or -1 when it names no colour.
    static int TranslateColor(OleColor color);
    static bool HasPicture(const QPixmap &picture);
    // The pixels of a w x h rectangle at (x, y) with corners cut by a c x c ellipse.
    static QRegion roundRectRegion(int x, int y, int w, int h, int c);

    static const QFont &defaultHeaderFont();

Q_SIGNALS:
    void Click();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in pixels.
    void MouseDown(int Button, int Shift, int X, int Y);
    void MouseMove(int Button, int Shift, int X, int Y);
    void MouseUp(int Button, int Shift, int X, int Y);
    // After the control has repainted itself for a new size, or on its first show.
    void Resize();
    // A property was set: the window holding the control saves it.
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void changed(const char *name);
    void applyTheme();
    void updateOutline();
    void drawBackground(QPainter &p) const;
    void drawHeader(QPainter &p) const;
    void drawBorder(QPainter &p) const;

    OleColor m_backDark;
    OleColor m_backLight;
    OleColor m_border;
    QString m_caption;
    OleColor m_headerDark;
    OleColor m_headerLight;
    int m_style = 0;
    OleColor m_text;
    int m_theme = 0;
    int m_headerHeight = 25;
    QFont m_headerFont;
    int m_captionAlignment = 0;
    QPixmap m_headerIcon;
    int m_curvature = 10;
    int m_headerGradient = 0;
    int m_backGradient = 0;
    bool m_pressed = false; // a left press began on the control: its release is a Click
};

} // namespace info
