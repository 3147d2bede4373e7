#pragma once

#include <QWidget>

class QToolButton;

namespace tuner {

// A pair of arrow buttons that only say "up" or "down"; the owner decides what that changes.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    void UpClick();
    void DownClick();

private:
    QToolButton *m_up;
    QToolButton *m_down;
};

} // namespace tuner
