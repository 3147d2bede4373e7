#pragma once

#include <QPixmap>

// The side bar's small pictures, drawn at run time so they stay sharp at any scale.
namespace SideBarArt {

enum class Picture { Graph, Stats, Configuration, Tuner, Tools };

QPixmap draw(Picture picture, int size = 28);

} // namespace SideBarArt
