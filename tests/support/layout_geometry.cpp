// Writes the windows' layouts as the desktop tests read them: each window's
// outer size and, for each control, its kind, page and rectangle in the
// window's client area, its caption (CP936, as hex) and, for a picture box,
// the size of its picture. The tests then look where the layout tables say,
// rather than at copies of them.
//
//   layout_geometry OUTPUT.json

#include "app/handlers.h"
#include "content/picture.h"
#include "ui/layout.h"
#include "ui/picture_decoder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>

#include <cstdio>
#include <variant>

namespace {

const ui::ControlLayout* find(const ui::WindowLayout& layout, const char* name)
{
    for (const ui::ControlLayout& control : layout.controls) {
        if (QByteArray(control.name) == name)
            return &control;
    }
    return nullptr;
}

// The control's origin in the client area: its containers' origins added.
QPoint origin(const ui::WindowLayout& layout, const ui::ControlLayout& control)
{
    QPoint at = control.geometry.topLeft();
    for (const ui::ControlLayout* c = find(layout, control.container); c;
         c = find(layout, c->container))
        at += c->geometry.topLeft();
    return at;
}

QJsonObject describe(const ui::WindowLayout& layout, const ui::ControlLayout& control)
{
    QJsonObject out;
    const QPoint at = origin(layout, control);
    out["rect"] = QJsonArray{at.x(), at.y(), control.geometry.width(), control.geometry.height()};
    out["page"] = control.page;
    const char* kinds[] = {"label",       "button",          "progress_bar", "pages",
                           "picture_box", "hyperlink_label", "timer"};
    out["kind"] = kinds[control.settings.index()];
    std::visit(
        [&](const auto& s) {
            if constexpr (requires { s.caption; })
                out["caption_cp936"] = QString::fromLatin1(QByteArray(s.caption).toHex());
            if constexpr (requires { s.picture; }) {
                if (s.picture) {
                    const QImage picture = ui::decodePicture(s.picture->bytes(), s.picture->size());
                    out["picture_size"] = QJsonArray{picture.width(), picture.height()};
                }
            }
        },
        control.settings);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: layout_geometry OUTPUT.json\n");
        return 2;
    }
    QJsonObject windows;
    const auto layouts = app::programLayouts();
    for (const ui::WindowLayout* layout : {layouts.launcher, layouts.preview}) {
        QJsonObject controls;
        for (const ui::ControlLayout& control : layout->controls)
            controls[QString::fromUtf8(control.name)] = describe(*layout, control);
        windows[QString::fromUtf8(layout->name)] = QJsonObject{
            {"outer_size", QJsonArray{layout->outerSize.width(), layout->outerSize.height()}},
            {"controls", controls}};
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(windows).toJson()) < 0) {
        std::fprintf(stderr, "layout_geometry: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
