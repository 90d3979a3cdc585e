#include "platform/fonts.h"

namespace platform {

// The system keeps its fonts loaded for every program.
bool loadFonts()
{
    return true;
}

} // namespace platform
