#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

namespace platform {

bool loadFonts()
{
    // The configuration Qt's font database then uses as it is.
    return FcInit() == FcTrue;
}

} // namespace platform
