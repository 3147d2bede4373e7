#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The tuner's own artwork, painted in code: the title banner, the header strip behind the welcome
// line, the illustration on the left, the bottom band and the program icon.
namespace TunerArt {

QPixmap banner(QSize size);
QPixmap headerStrip(QSize size);
QPixmap illustration(int side);
QPixmap bottomBand(QSize size);
QIcon icon();

} // namespace TunerArt
