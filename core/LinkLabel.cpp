#include "core/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace core {

LinkLabel::LinkLabel(const QString &objectName, const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setUp(objectName);
    setAccessibleName(text.trimmed());
}

LinkLabel::LinkLabel(const QString &objectName, const QPixmap &image, const QString &accessibleName, QWidget *parent)
    : QLabel(parent)
{
    setUp(objectName);
    setPixmap(image);
    setAccessibleName(accessibleName);
}

void LinkLabel::setLinkText(const QString &text)
{
    setText(text);
    setAccessibleName(text.trimmed());
}

void LinkLabel::setUp(const QString &objectName)
{
    setObjectName(objectName);
    setAccessibleDescription(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::setUnderline(bool on)
{
    if (text().isEmpty())
        return;
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    setUnderline(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    setUnderline(false);
    QLabel::leaveEvent(event);
}

} // namespace core
