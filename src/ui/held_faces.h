#pragma once

#include "ui/layout.h"

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>

namespace ui {

// Qt loads a face the first time a text needs it, and lets it go again once
// no text uses it. A face that cannot be loaded (its file cannot be mapped
// with the address space used up) draws every character of it as an empty
// box, and nothing tells of it. Held from the start, every face the texts need
// is loaded once, while memory is there, and one that cannot be is known
// before any window shows. What is held is faces, not glyphs: the glyphs of a
// text laid out later come from a held face (a file already mapped).
class HeldFaces
{
public:
    // Lays `text` out in `font`, loading every face it needs, and holds them
    // while this lives. Gives the characters that came without a glyph though
    // a font of the system's has them: their face could not be loaded.
    // `uncovered`, if given, gets those that came without a glyph and that
    // no font of the system's has.
    QString hold(const QFont& font, const QString& text, QString* uncovered = nullptr);

private:
    QList<QFont> m_fonts;
    QList<QRawFont> m_faces;
};

// The fonts a layout's controls draw their captions with, each once, with
// the captions drawn in it.
struct CaptionsInFont
{
    QFont font;
    QString captions;
};
QList<CaptionsInFont> captionsByFont(const WindowLayout& layout);

} // namespace ui
