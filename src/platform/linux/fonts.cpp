#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

namespace platform {

bool loadFonts()
{
    // The configuration Qt's font database then uses as it is.
    return FcInit() == FcTrue;
}

// Qt's FreeType engine maps each face's file.
bool facesLoadIntoProgram()
{
    return true;
}

bool someFontCovers(char32_t character)
{
    FcCharSet* characters = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool covers = true;
    if (characters && pattern && family && FcCharSetAddChar(characters, character) &&
        FcPatternAddCharSet(pattern, FC_CHARSET, characters)) {
        // Listing matches the fonts whose characters include the pattern's.
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, family)) {
            covers = fonts->nfont > 0;
            FcFontSetDestroy(fonts);
        }
    }
    if (family)
        FcObjectSetDestroy(family);
    if (pattern)
        FcPatternDestroy(pattern);
    if (characters)
        FcCharSetDestroy(characters);
    return covers;
}

} // namespace platform
