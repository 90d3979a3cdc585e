#pragma once

namespace platform {

// Loads the system's font configuration, which every text of the windows
// needs, before anything else has taken memory. False when it could not be
// loaded for want of memory: then the font library would start over at each
// later call, for ever, and no window would ever come.
bool loadFonts();

} // namespace platform
