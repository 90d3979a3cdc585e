#include "ui/held_faces.h"

#include "platform/fonts.h"
#include "ui/cp936.h"
#include "ui/font.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace ui {

namespace {

// The glyph runs of `text` on one line, in `font`: what painting it draws.
QList<QGlyphRun> glyphRuns(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Glyph 0 is the empty box a face draws for a character it has no glyph for.
bool lacksGlyphs(const QList<QGlyphRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
        const QList<quint32> glyphs = run.glyphIndexes();
        return glyphs.contains(0u);
    });
}

} // namespace

QString HeldFaces::hold(const QFont& font, const QString& text, QString* uncovered)
{
    // Line breaks and tabs have no glyph of their own.
    const QString line = text.simplified();
    const QList<QGlyphRun> runs = glyphRuns(font, line);
    if (!m_fonts.contains(font))
        m_fonts.append(font);
    for (const QGlyphRun& run : runs) {
        if (!m_faces.contains(run.rawFont()))
            m_faces.append(run.rawFont());
    }
    QString unloaded;
    if (!lacksGlyphs(runs))
        return unloaded;
    // Which characters: each on its own, as rarely as a face is missing.
    for (const char32_t character : line.toUcs4()) {
        const QString alone = QString::fromUcs4(&character, 1);
        if (unloaded.contains(alone) || !lacksGlyphs(glyphRuns(font, alone)))
            continue;
        if (platform::someFontCovers(character))
            unloaded += alone;
        else if (uncovered && !uncovered->contains(alone))
            *uncovered += alone;
    }
    return unloaded;
}

QList<CaptionsInFont> captionsByFont(const WindowLayout& layout)
{
    QList<CaptionsInFont> found;
    const auto add = [&found](const Font& font, const char* caption) {
        const QFont made = fontFor(font);
        auto it = std::find_if(found.begin(), found.end(),
                               [&made](const CaptionsInFont& entry) { return entry.font == made; });
        if (it == found.end())
            it = found.insert(found.end(), {made, {}});
        it->captions += fromCp936(caption) + u' ';
    };
    for (const ControlLayout& control : layout.controls) {
        if (const auto* label = std::get_if<LabelSettings>(&control.settings))
            add(label->font, label->caption);
        else if (const auto* button = std::get_if<ButtonSettings>(&control.settings))
            add(button->font, button->caption);
        else if (const auto* link = std::get_if<HyperlinkLabelSettings>(&control.settings))
            add(link->font, link->caption);
    }
    return found;
}

} // namespace ui
