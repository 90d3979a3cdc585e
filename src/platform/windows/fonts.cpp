#include "platform/fonts.h"

namespace platform {

// The system keeps its fonts loaded for every program.
bool loadFonts()
{
    return true;
}

// The system's font engine draws from the faces it holds itself, outside the
// program's memory: a glyph missing there is missing from every font.
bool facesLoadIntoProgram()
{
    return false;
}

bool someFontCovers(char32_t)
{
    return false;
}

std::optional<UnreadableFont> unreadableFontWith(char32_t)
{
    return std::nullopt;
}

} // namespace platform
