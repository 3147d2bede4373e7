#pragma once

#include <QString>

// The maker's web site, as the links and the about box show and open it: the one place to change
// it. Until the project has a site of its own this is a reserved name (.example) that leads to no
// one else's site.
namespace SiteInfo {

inline constexpr QLatin1String address("https://www.tellurate.example/");
inline constexpr QLatin1String name("www.tellurate.example");

} // namespace SiteInfo
