#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace content {
class Picture;
}

namespace ui {

// A window described as data: its settings, its controls in stacking order
// (the first listed lies on top) and the events bound to handlers by name.

enum class HAlign
{
    Left,
    Centre,
    Right
};
enum class VAlign
{
    Top,
    Centre,
    Bottom
};
enum class Border
{
    None,
    Sunken,
    Raised,
    ThinSunken,
    Frame,
    SingleLine
};
enum class DisplayMode
{
    TopLeft,
    Stretch,
    FitCentre
};
enum class LinkType
{
    WebAddress,
    Email
};

// A font with no face of its own: the platform's default face at the given
// character height. pixelHeight 0 means the default user-interface font.
struct Font
{
    int pixelHeight = 0;
    int weight = 400;
    bool underline = false;
};

// A colour setting left at its default takes the system face colour.
using Colour = std::optional<QRgb>;

struct LabelSettings
{
    const char* caption = "";
    Font font{};
    QRgb textColour = 0x000000;
    Colour background{};
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    Border border = Border::None;
};

struct ButtonSettings
{
    const char* caption = "";
    Font font{};
    int tabOrder = 0;
};

struct ProgressBarSettings
{
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    bool smooth = false;
    Border border = Border::ThinSunken;
    const char* labelledBy = nullptr; // the name of the label beside it, read as its name
};

struct TabbedContainerSettings
{
    std::span<const char* const> pages; // their captions
    int currentPage = 0;
    Colour background{};
};

struct PictureBoxSettings
{
    const content::Picture* picture = nullptr; // embedded: outlives every box, not copied
    DisplayMode mode = DisplayMode::TopLeft;
    Colour background{};
    Border border = Border::None;
    bool handCursor = false;
    const char* accessibleName = nullptr; // what it is for, to a screen reader (CP936)
};

struct HyperlinkLabelSettings
{
    const char* caption = "";
    LinkType linkType = LinkType::WebAddress;
    const char* linkTarget = "";
    const char* email = "";
    Font font{};
    QRgb normalColour = 0x0000FF;
    QRgb visitedColour = 0x800000;
    QRgb hoverColour = 0x0A246A;
    Colour background{};
    Border border = Border::None;
};

struct TimerSettings
{
    int interval = 0;
};

using ControlSettings =
    std::variant<LabelSettings, ButtonSettings, ProgressBarSettings, TabbedContainerSettings,
                 PictureBoxSettings, HyperlinkLabelSettings, TimerSettings>;

struct ControlLayout
{
    const char* name;
    const char* container; // nullptr: the window itself
    int page;              // page of a tabbed container; -1 for other containers
    QRect geometry;        // relative to the container's client area
    ControlSettings settings;
};

enum class Event
{
    Created,
    Clicked,
    Tick,
    LeftButtonPressed
};

struct Binding
{
    const char* control; // nullptr: the window itself
    Event event;
    const char* handler;
};

struct WindowLayout
{
    const char* name; // the object name of the window, for tests and tools
    QSize outerSize;
    const char* title = "";
    bool minimizeButton = false;
    bool maximizeButton = false;
    bool escCloses = true;
    std::vector<ControlLayout> controls;
    std::vector<Binding> bindings;
};

} // namespace ui
