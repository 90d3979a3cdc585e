#pragma once

#include <QString>

#include <optional>

namespace platform {

// Loads the system's font configuration, which every text of the windows
// needs, before anything else has taken memory. False when it could not be
// loaded for want of memory: then the font library would start over at each
// later call, for ever, and no window would ever come. A font whose file
// cannot be read is left out, so that a readable one draws its characters.
bool loadFonts();

// Whether the faces the texts are drawn with are loaded into the program's
// own memory, where loading one can fail for want of it.
bool facesLoadIntoProgram();

// Whether a font of the system's has the character, so that a text drawn
// without a glyph for it lacked its face, not the system. True as well when
// the question cannot be answered for want of memory.
bool someFontCovers(char32_t character);

// A font file the system lists but that `loadFonts` left out as it could not
// be read, and why.
struct UnreadableFont
{
    enum class Cause
    {
        NoRights,
        Missing,
        Broken
    };
    QString file;
    Cause cause;
};

// The first font left out that has the character, if any.
std::optional<UnreadableFont> unreadableFontWith(char32_t character);

} // namespace platform
