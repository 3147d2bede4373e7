#pragma once

namespace core {

// Window geometry is designed in twips (1/1440 inch); at 96 logical pixels per inch that is 15
// twips per pixel. Qt scales logical pixels on high-density screens.
constexpr int twips(int value) { return value / 15; }

} // namespace core
