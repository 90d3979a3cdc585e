#include "platform/fonts.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct LeftOut
{
    QByteArray file;
    UnreadableFont::Cause cause;
    FcCharSet* characters;
};
QList<LeftOut> leftOut;

// The first bytes of a TrueType or OpenType file, or of a collection of them.
bool sfntStart(const char start[4])
{
    for (const char* magic : {"\x00\x01\x00\x00", "OTTO", "true", "ttcf", "typ1"}) {
        if (std::memcmp(start, magic, 4) == 0)
            return true;
    }
    return false;
}

bool sfntName(const QByteArray& file)
{
    const QByteArray name = file.toLower();
    return name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc");
}

// Why the file of a listed font cannot be read, or nothing when it can (or
// when what failed was the process's, not the file's).
std::optional<UnreadableFont::Cause> whyUnreadable(const QByteArray& file)
{
    const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EACCES:
        case EPERM:
            return UnreadableFont::Cause::NoRights;
        case ENOENT:
        case ENOTDIR:
            return UnreadableFont::Cause::Missing;
        case ENOMEM:
        case EMFILE:
        case ENFILE:
        case EINTR:
            return std::nullopt;
        default:
            return UnreadableFont::Cause::Broken;
        }
    }
    char start[4] = {};
    const bool whole = read(fd, start, sizeof start) == sizeof start;
    close(fd);
    if (!whole || (sfntName(file) && !sfntStart(start)))
        return UnreadableFont::Cause::Broken;
    return std::nullopt;
}

QByteArray xmlEscaped(const QByteArray& text)
{
    QByteArray escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The rules that leave the listed fonts whose files cannot be read out of
// the configuration; empty when every file can be read.
bool findUnreadable(FcConfig* config, QByteArray& rejections)
{
    FcPattern* any = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
    FcFontSet* fonts = any && wanted ? FcFontList(config, any, wanted) : nullptr;
    if (wanted)
        FcObjectSetDestroy(wanted);
    if (any)
        FcPatternDestroy(any);
    if (!fonts)
        return false;
    QSet<QByteArray> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &name) != FcResultMatch)
            continue;
        const QByteArray file(reinterpret_cast<const char*>(name));
        FcCharSet* characters = nullptr;
        FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters);
        // The faces of one collection share their file.
        if (seen.contains(file)) {
            for (LeftOut& out : leftOut) {
                if (out.file == file && characters)
                    FcCharSetMerge(out.characters, characters, nullptr);
            }
            continue;
        }
        seen.insert(file);
        if (const auto cause = whyUnreadable(file)) {
            FcCharSet* kept = FcCharSetCreate();
            if (kept && characters)
                FcCharSetMerge(kept, characters, nullptr);
            leftOut.append({file, *cause, kept});
            rejections += "<glob>" + xmlEscaped(file) + "</glob>";
        }
    }
    FcFontSetDestroy(fonts);
    return true;
}

} // namespace

bool loadFonts()
{
    // FcInit() would try again for as long as loading fails, and fails again
    // for as long as memory is refused; this gives up at the first failure.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    QByteArray rejections;
    if (!findUnreadable(config, rejections))
        return false;
    if (!rejections.isEmpty()) {
        // A face whose file cannot be read is still listed from the cache, and
        // would be picked for its characters and drawn as empty boxes.
        FcConfigDestroy(config);
        config = FcInitLoadConfig();
        const QByteArray rules = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>" +
                                 rejections + "</rejectfont></selectfont></fontconfig>";
        if (!config ||
            !FcConfigParseAndLoadFromMemory(
                config, reinterpret_cast<const FcChar8*>(rules.constData()), FcFalse) ||
            !FcConfigBuildFonts(config))
            return false;
    }
    // The configuration Qt's font database then uses as it is.
    return FcConfigSetCurrent(config) == FcTrue;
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

std::optional<UnreadableFont> unreadableFontWith(char32_t character)
{
    for (const LeftOut& out : leftOut) {
        if (out.characters && FcCharSetHasChar(out.characters, character))
            return UnreadableFont{QString::fromLocal8Bit(out.file), out.cause};
    }
    return std::nullopt;
}

} // namespace platform
