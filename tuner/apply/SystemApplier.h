#pragma once

#include "tuner/apply/ApplyProtocol.h"
#include "tuner/apply/Links.h"

#include <string>
#include <vector>

namespace apply {

// Where the helper reads and writes. The program uses the fixed system paths; tests give a
// temporary root.
struct SystemPaths {
    std::string procSys = "/proc/sys";
    std::string dropIn = "/etc/sysctl.d/60-qelvor.conf";
    // The drop-in is written only when these two name the same namespace: settings of another
    // network namespace do not outlive it, and nothing done there may touch the machine's files.
    std::string ownNamespace = "/proc/self/ns/net";
    std::string systemNamespace = "/proc/1/ns/net";
};

// Applies a checked request and returns its answer lines, each ending in a newline, "done" last.
// A link the request names that the kernel does not have refuses the whole request (one "invalid"
// line, nothing applied). Otherwise each setting stands alone: machine-wide settings first, then
// the MTUs (a link's IPv6 settings come and go with its MTU), then the per-link settings, then the
// drop-in, which holds exactly the settings applied now.
std::string applyRequest(const Request &request, const SystemPaths &paths, LinkControl &links);

// The drop-in's text for the given settings, in their order.
std::string dropInText(const std::vector<Setting> &settings);

// Replaces `path` whole with `text`, mode 0644: a temporary file beside it, flushed to disk, then
// renamed over it and the folder flushed. 0, or the errno of the step that failed (the temporary
// file is then removed and `path` left as it was).
int writeFileAtomically(const std::string &path, const std::string &text);

} // namespace apply
