#include "tuner/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tuner {

UpDown::UpDown(QWidget *parent) : QWidget(parent), m_up(new QToolButton), m_down(new QToolButton)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto setUp = [column](QToolButton *button, Qt::ArrowType arrow, const QString &name) {
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setAccessibleName(name);
        button->setFixedSize(16, 11);
        column->addWidget(button);
    };
    setUp(m_up, Qt::UpArrow, QStringLiteral("Up"));
    setUp(m_down, Qt::DownArrow, QStringLiteral("Down"));
    connect(m_up, &QToolButton::clicked, this, &UpDown::UpClick);
    connect(m_down, &QToolButton::clicked, this, &UpDown::DownClick);
}

} // namespace tuner
