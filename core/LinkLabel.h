#pragma once

#include <QLabel>

namespace core {

// A label or image that acts as a link: a link pointer, a hover underline for text, and a
// clicked() signal on a single left click. Keyboard users reach it with Tab and press Space or Enter.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &objectName, const QString &text, QWidget *parent = nullptr);
    LinkLabel(const QString &objectName, const QPixmap &image, const QString &accessibleName,
              QWidget *parent = nullptr);

    // A new caption for a text link; assistive tools hear the new one too.
    void setLinkText(const QString &text);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setUp(const QString &objectName);
    void setUnderline(bool on);
};

} // namespace core
