#include "monitor/info/XPContainer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace info {

namespace {

// HeaderLight, HeaderDark, BackLight, BackDark, Border, Text; 0x00BBGGRR.
constexpr std::array<std::array<XPContainer::OleColor, 6>, 12> kThemes{{
    {0xF7E0D3, 0xEDC5A7, 0xFCF4EF, 0xFAE8DC, 0xDCC1AD, 0x7B2D02},
    {0xECDCD3, 0xDABAA8, 0xF8F2EF, 0xF1E5DD, 0xD6B4A0, 0x4B2A17},
    {0xD8E5C8, 0xB1CB92, 0xF1F5EB, 0xE1EBD5, 0xAAC688, 0x213B00},
    {0xE0EAE8, 0xC2D6D1, 0xF4F8F7, 0xE7EFED, 0xBCD3CD, 0x324741},
    {0xF1E3C8, 0xE4C992, 0xFAF5EB, 0xF5EAD5, 0xE2C488, 0x553900},
    {0xDAF2E3, 0xB5E5C8, 0xF1FAF5, 0xE3F5EA, 0xAEE3C3, 0x245738},
    {0xD2E2FD, 0xA7C6FA, 0xEFF5FE, 0xDDE9FD, 0x9FC0FA, 0x16366D},
    {0xE3E3D6, 0xC9C9AE, 0xF5F5F0, 0xEAEAE0, 0xC4C4A6, 0x39391D},
    {0xEAD7DF, 0xD5B0BF, 0xF7F1F3, 0xEFE1E6, 0xD1A9B9, 0x46202F},
    {0xD6D2FB, 0xAEA6F8, 0xF0EFFE, 0xE0DDFC, 0xA79EF7, 0x1D156A},
    {0xECEAE9, 0xD9D6D3, 0xF8F7F7, 0xF1EFEE, 0xD6D2CF, 0x4A4744},
    {0xE4FAFC, 0xB9EEF4, 0xEEFCFD, 0xDCF7FA, 0x95E1EA, 0x66D5E1},
}};

const auto &kDefaults = kThemes[0];
const QString kDefaultCaption = QStringLiteral("XPContainer");

QColor rgb(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int toBgr(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Halves to even, like the rest of the drawing arithmetic.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// The palette role standing in for each system colour index (0-30).
constexpr std::array<QPalette::ColorRole, 31> kSystemRoles{
    QPalette::Mid,         QPalette::Dark,          QPalette::Highlight,  QPalette::Mid,
    QPalette::Window,      QPalette::Base,          QPalette::Shadow,     QPalette::WindowText,
    QPalette::Text,        QPalette::HighlightedText, QPalette::Button,   QPalette::Button,
    QPalette::Mid,         QPalette::Highlight,     QPalette::HighlightedText, QPalette::Button,
    QPalette::Dark,        QPalette::PlaceholderText, QPalette::ButtonText, QPalette::WindowText,
    QPalette::Light,       QPalette::Shadow,        QPalette::Midlight,   QPalette::ToolTipText,
    QPalette::ToolTipBase, QPalette::NoRole,        QPalette::Link,       QPalette::Highlight,
    QPalette::Mid,         QPalette::Highlight,     QPalette::Window,
};

int vbButton(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int vbShift(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

const QFont &XPContainer::defaultHeaderFont()
{
    static const QFont font = [] {
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSizeF(8.25);
        f.setBold(true);
        return f;
    }();
    return font;
}

XPContainer::XPContainer(QWidget *parent)
    : QWidget(parent), m_backDark(kDefaults[3]), m_backLight(kDefaults[2]), m_border(kDefaults[4]),
      m_caption(kDefaultCaption), m_headerDark(kDefaults[1]), m_headerLight(kDefaults[0]), m_text(kDefaults[5]),
      m_headerFont(defaultHeaderFont())
{
    // Everything inside the outline is painted; the children draw over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(m_caption);
}

void XPContainer::changed(const char *name)
{
    Q_EMIT PropertyChanged(QString::fromLatin1(name));
    update();
}

#define XP_SETTER(Setter, Type, member, Name)                                                         \
    void XPContainer::Setter(Type value)                                                               \
    {                                                                                                  \
        member = value;                                                                                \
        changed(Name);                                                                                 \
    }
XP_SETTER(setBackDarkColor, OleColor, m_backDark, "BackDarkColor")
XP_SETTER(setBackLightColor, OleColor, m_backLight, "BackLightColor")
XP_SETTER(setBorderColor, OleColor, m_border, "BorderColor")
XP_SETTER(setHeaderDarkColor, OleColor, m_headerDark, "HeaderDarkColor")
XP_SETTER(setHeaderLightColor, OleColor, m_headerLight, "HeaderLightColor")
XP_SETTER(setStyle, int, m_style, "Style")
XP_SETTER(setTextColor, OleColor, m_text, "TextColor")
XP_SETTER(setHeaderHeight, int, m_headerHeight, "HeaderHeight")
XP_SETTER(setHeaderFont, const QFont &, m_headerFont, "HeaderFont")
XP_SETTER(setCaptionAlignment, int, m_captionAlignment, "CaptionAlignment")
XP_SETTER(setHeaderIcon, const QPixmap &, m_headerIcon, "HeaderIcon")
XP_SETTER(setHeaderGradient, int, m_headerGradient, "HeaderGradient")
XP_SETTER(setBackGradient, int, m_backGradient, "BackGradient")
#undef XP_SETTER

// The caption names the frame to assistive tools, as a group box's title does.
void XPContainer::setCaption(const QString &value)
{
    m_caption = value;
    setAccessibleName(value);
    changed("Caption");
}

void XPContainer::setCurvature(int value)
{
    m_curvature = value;
    updateOutline();
    changed("Curvature");
}

void XPContainer::setTheme(int value)
{
    m_theme = value;
    Q_EMIT PropertyChanged(QStringLiteral("Theme"));
    applyTheme();
}

void XPContainer::applyTheme()
{
    if (m_theme < 0 || m_theme >= int(kThemes.size()))
        return;
    const auto &t = kThemes[std::size_t(m_theme)];
    setHeaderLightColor(t[0]);
    setHeaderDarkColor(t[1]);
    setBackLightColor(t[2]);
    setBackDarkColor(t[3]);
    setBorderColor(t[4]);
    setTextColor(t[5]);
}

void XPContainer::WriteProperties(PropertyBag &bag) const
{
    const auto put = [&bag](const char *name, const auto &value, const auto &defaultValue) {
        if (value != defaultValue)
            bag.write(QString::fromLatin1(name), QVariant::fromValue(value));
    };
    put("HeaderLightColor", m_headerLight, kDefaults[0]);
    put("HeaderDarkColor", m_headerDark, kDefaults[1]);
    put("BackLightColor", m_backLight, kDefaults[2]);
    put("BackDarkColor", m_backDark, kDefaults[3]);
    put("BorderColor", m_border, kDefaults[4]);
    put("TextColor", m_text, kDefaults[5]);
    put("Caption", m_caption, kDefaultCaption);
    put("Style", m_style, 0);
    put("Theme", m_theme, 0);
    put("CaptionAlignment", m_captionAlignment, 0);
    put("HeaderHeight", m_headerHeight, 25);
    put("HeaderFont", m_headerFont, defaultHeaderFont());
    put("Curvature", m_curvature, 10);
    put("HeaderGradient", m_headerGradient, 0);
    put("BackGradient", m_backGradient, 0);
    if (!m_headerIcon.isNull())
        bag.write(QStringLiteral("HeaderIcon"), m_headerIcon);
}

void XPContainer::ReadProperties(const PropertyBag &bag)
{
    const auto get = [&bag](const char *name, const auto &defaultValue) {
        using T = std::decay_t<decltype(defaultValue)>;
        return bag.read(QString::fromLatin1(name), QVariant::fromValue(defaultValue)).template value<T>();
    };
    m_headerLight = get("HeaderLightColor", kDefaults[0]);
    m_headerDark = get("HeaderDarkColor", kDefaults[1]);
    m_backLight = get("BackLightColor", kDefaults[2]);
    m_backDark = get("BackDarkColor", kDefaults[3]);
    m_border = get("BorderColor", kDefaults[4]);
    m_text = get("TextColor", kDefaults[5]);
    m_caption = get("Caption", kDefaultCaption);
    setAccessibleName(m_caption);
    m_style = get("Style", 0);
    m_theme = get("Theme", 0); // stored only: the colours above are what was saved
    m_captionAlignment = get("CaptionAlignment", 0);
    m_headerHeight = get("HeaderHeight", 25);
    m_headerFont = get("HeaderFont", defaultHeaderFont());
    m_curvature = get("Curvature", 10);
    m_headerGradient = get("HeaderGradient", 0);
    m_backGradient = get("BackGradient", 0);
    m_headerIcon = get("HeaderIcon", QPixmap());
    updateOutline();
    update();
}

void XPContainer::FillGradients(QPainter &vHDc, int StartCol, int EndCol, int X, int Y, int fWidth, int fHeight,
                                int FillType)
{
    double r = StartCol & 0xFF, g = (StartCol >> 8) & 0xFF, b = (StartCol >> 16) & 0xFF;
    const double r2 = EndCol & 0xFF, g2 = (EndCol >> 8) & 0xFF, b2 = (EndCol >> 16) & 0xFF;
    const bool vertical = FillType == 0;
    const int n = vertical ? fHeight : fWidth;
    const int p = vertical ? Y : X;
    double dr = 0, dg = 0, db = 0;
    if (n != 0) {
        dr = (r2 - r) / n;
        dg = (g2 - g) / n;
        db = (b2 - b) / n;
    }
    const auto channel = [](double v) { return std::clamp(roundEven(v), 0, 255); };
    for (int i = p; i <= p + n; ++i) {
        const QColor colour(channel(r), channel(g), channel(b));
        vHDc.fillRect(vertical ? QRect(X, i, fWidth, 1) : QRect(i, Y, 1, fHeight), colour);
        r += dr;
        g += dg;
        b += db;
    }
}

int XPContainer::TranslateColor(OleColor color)
{
    const std::uint32_t kind = color >> 24;
    if (kind == 0x00)
        return int(color & 0xFFFFFF);
    if (kind == 0x80) {
        const std::uint32_t index = color & 0xFFFFFF;
        if (index < kSystemRoles.size() && kSystemRoles[index] != QPalette::NoRole)
            return toBgr(QGuiApplication::palette().color(kSystemRoles[index]));
    }
    return -1;
}

bool XPContainer::HasPicture(const QPixmap &picture)
{
    return !picture.isNull() && picture.width() != 0 && picture.height() != 0;
}

QRegion XPContainer::roundRectRegion(int x, int y, int w, int h, int c)
{
    if (w <= 0 || h <= 0)
        return {};
    c = std::min({c, w, h});
    if (c <= 1)
        return QRegion(x, y, w, h);
    const double radius = c / 2.0;
    const int band = int(std::ceil(radius)); // rows of each corner band
    QRegion region(x, y + band, w, h - 2 * band);
    for (int row = 0; row < band; ++row) {
        // A pixel belongs to the outline when its centre lies inside the corner ellipse.
        const double dy = radius - (row + 0.5);
        const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        const int inset = std::max(0, int(std::ceil(radius - half - 0.5)));
        if (w - 2 * inset <= 0)
            continue;
        region += QRect(x + inset, y + row, w - 2 * inset, 1);
        region += QRect(x + inset, y + h - 1 - row, w - 2 * inset, 1);
    }
    return region;
}

void XPContainer::updateOutline()
{
    setMask(roundRectRegion(0, 0, width(), height(), m_curvature));
}

void XPContainer::drawBackground(QPainter &p) const
{
    const int start = TranslateColor(m_backLight), end = TranslateColor(m_backDark);
    if (m_style != 0)
        FillGradients(p, start, end, 0, 0, width(), height(), m_backGradient);
    else
        FillGradients(p, start, end, 0, m_headerHeight, width(), height() - m_headerHeight, m_backGradient);
}

void XPContainer::drawHeader(QPainter &p) const
{
    FillGradients(p, TranslateColor(m_headerLight), TranslateColor(m_headerDark), 0, 0, width(), m_headerHeight,
                  m_headerGradient);
    p.setFont(m_headerFont);
    const QFontMetrics metrics(m_headerFont, const_cast<XPContainer *>(this));
    const int h = metrics.height();
    const int w = metrics.horizontalAdvance(m_caption);
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    const bool icon = HasPicture(m_headerIcon);
    int left;
    if (m_captionAlignment == 2)
        left = roundEven((width() - w) / 2.0);
    else if (m_captionAlignment != 0)
        left = width() - w - a;
    else
        left = icon ? m_headerHeight + a : a;
    const int top = roundEven((m_headerHeight - h) / 2.0);
    p.setPen(rgb(TranslateColor(m_text)));
    p.drawText(QRect(left, top, w, h), Qt::AlignLeft | Qt::AlignTop, m_caption);
    if (icon) {
        const int side = m_headerHeight - 2;
        p.drawPixmap(QRect(3, 2, side, side), m_headerIcon);
    }
}

void XPContainer::drawBorder(QPainter &p) const
{
    const int w = width(), h = height();
    const QRegion ring = roundRectRegion(0, 0, w, h, m_curvature) ^ roundRectRegion(1, 1, w - 2, h - 2, m_curvature);
    p.save();
    p.setClipRegion(ring);
    p.fillRect(rect(), rgb(TranslateColor(m_border)));
    p.restore();
}

void XPContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    drawBackground(p);
    if (m_style == 0)
        drawHeader(p);
    drawBorder(p);
}

void XPContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOutline();
    update();
    Q_EMIT Resize();
}

void XPContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateOutline();
    Q_EMIT Resize();
}

void XPContainer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseDown(vbButton(event->button()), vbShift(event->modifiers()), at.x(), at.y());
}

void XPContainer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseMove(vbButton(event->buttons()), vbShift(event->modifiers()), at.x(), at.y());
}

void XPContainer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseUp(vbButton(event->button()), vbShift(event->modifiers()), at.x(), at.y());
    if (event->button() == Qt::LeftButton && std::exchange(m_pressed, false) && rect().contains(at))
        Q_EMIT Click();
}

} // namespace info
