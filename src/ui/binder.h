#pragma once

#include "ui/layout.h"
#include "ui/services.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

class QObject;

namespace ui {

// The events a layout can bind, each with the kind of control that raises it
// and how a handler is connected to it: one table that the layout checks (the
// compiler's and the one at run time) and the builder read.

// Connects the handler to that event of the control, for as long as `context`
// lives; false when the control is not of the kind that raises it.
using Connect = bool (*)(QObject& control, QObject& context, const Handler& handler);
bool connectClicked(QObject& control, QObject& context, const Handler& handler);
bool connectTick(QObject& control, QObject& context, const Handler& handler);
bool connectLeftButtonPressed(QObject& control, QObject& context, const Handler& handler);

// A control kind: its settings' place in ControlSettings.
template <class Settings, std::size_t I = 0> constexpr std::size_t kindOf()
{
    if constexpr (std::is_same_v<std::variant_alternative_t<I, ControlSettings>, Settings>)
        return I;
    else
        return kindOf<Settings, I + 1>();
}

struct EventKind
{
    Event event;
    std::optional<std::size_t> control; // empty: the window itself
    Connect connect;                    // null: the window runs it itself
};

// clang-format off
inline constexpr EventKind kEventKinds[] = {
    // event                   control kind                    how it connects
    {Event::Created,           std::nullopt,                   nullptr},
    {Event::Clicked,           kindOf<ButtonSettings>(),       &connectClicked},
    {Event::Tick,              kindOf<TimerSettings>(),        &connectTick},
    {Event::LeftButtonPressed, kindOf<PictureBoxSettings>(),   &connectLeftButtonPressed},
};
// clang-format on

// Whether a pointer in a layout's tables is null. With the undefined-behaviour
// sanitizer GCC does not fold an object's address against null in a constant
// expression (gcc.gnu.org/PR71962); no object's address is null, so there only
// what folds to null is.
template <class T> constexpr bool isNull(const T* pointer)
{
    if (std::is_constant_evaluated())
        return __builtin_constant_p(pointer == nullptr) && pointer == nullptr;
    return pointer == nullptr;
}

constexpr const EventKind* kindOfEvent(Event event)
{
    for (const EventKind& kind : kEventKinds) {
        if (kind.event == event)
            return &kind;
    }
    return nullptr;
}

// Whether the binding's event is one its target raises: the window itself when
// the binding names no control, else a control with these settings.
constexpr bool eventFits(const Binding& binding, const ControlSettings* control)
{
    const EventKind* kind = kindOfEvent(binding.event);
    if (isNull(kind))
        return false;
    if (isNull(binding.control) || isNull(control))
        return isNull(binding.control) && !kind->control;
    return kind->control == control->index();
}

// Connects the handler to the control's event; false when the control has no
// such event (the window's own created event is run by the window, not
// connected).
bool connectEvent(Event event, QObject& control, QObject& context, const Handler& handler);

// What can be wrong with a window's controls and the events it binds.
enum class LayoutFault
{
    None,
    UnnamedControl,
    ControlNameUsedTwice,
    PageOutsideATabbedContainer,
    NoSuchContainer,
    ContainerListedBeforeWhatItHolds,
    NoSuchPage,
    NotATimerInAPictureBox,
    NotAContainer,
    NoSuchHandler,
    NoSuchControl,
    EventTheControlDoesNotRaise,
};

constexpr bool sameName(const char* a, const char* b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return std::string_view(a) == std::string_view(b);
}

// The first fault of the controls and bindings; `known(name)` tells whether a
// handler has that name.
template <class Known>
constexpr LayoutFault layoutFault(std::span<const ControlLayout> controls,
                                  std::span<const Binding> bindings, const Known& known)
{
    const auto indexOf = [&](const char* name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (sameName(controls[i].name, name))
                return i;
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (isNull(controls[i].name) || !*controls[i].name)
            return LayoutFault::UnnamedControl;
        if (indexOf(controls[i].name) != i)
            return LayoutFault::ControlNameUsedTwice;
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlLayout& control = controls[i];
        if (isNull(control.container)) {
            if (control.page != -1)
                return LayoutFault::PageOutsideATabbedContainer;
            continue;
        }
        const std::optional<std::size_t> at = indexOf(control.container);
        if (!at)
            return LayoutFault::NoSuchContainer;
        // Controls are made from the last row up, so a container comes after
        // what it holds.
        if (*at <= i)
            return LayoutFault::ContainerListedBeforeWhatItHolds;
        const ControlSettings& container = controls[*at].settings;
        if (const auto* tabs = std::get_if<TabbedContainerSettings>(&container)) {
            if (control.page < 0 || static_cast<std::size_t>(control.page) >= tabs->pages.size())
                return LayoutFault::NoSuchPage;
        } else if (std::holds_alternative<PictureBoxSettings>(container)) {
            // A picture box holds only invisible things: timers.
            if (!std::holds_alternative<TimerSettings>(control.settings) || control.page != -1)
                return LayoutFault::NotATimerInAPictureBox;
        } else {
            return LayoutFault::NotAContainer;
        }
    }
    for (const Binding& binding : bindings) {
        if (isNull(binding.handler) || !known(binding.handler))
            return LayoutFault::NoSuchHandler;
        const ControlSettings* target = nullptr;
        if (!isNull(binding.control)) {
            const std::optional<std::size_t> at = indexOf(binding.control);
            if (!at)
                return LayoutFault::NoSuchControl;
            target = &controls[*at].settings;
        }
        if (!eventFits(binding, target))
            return LayoutFault::EventTheControlDoesNotRaise;
    }
    return LayoutFault::None;
}

// Whether the layout can be built: a name, a title and a size, and no fault
// with `handler` telling the handlers' names. For layouts made at run time.
bool isReadable(const WindowLayout& layout, const HandlerLookup& handler);

// Not constexpr: a layout that the compiler checks and finds one of these in
// fails to build, with the fault's name in the compiler's message.
namespace faults {
inline void unnamedControl() {}
inline void controlNameUsedTwice() {}
inline void pageOutsideATabbedContainer() {}
inline void noSuchContainer() {}
inline void containerListedBeforeWhatItHolds() {}
inline void noSuchPage() {}
inline void notATimerInAPictureBox() {}
inline void notAContainer() {}
inline void noSuchHandlerAmongTheWindowsHandlerNames() {}
inline void bindingToNoSuchControl() {}
inline void eventTheControlDoesNotRaise() {}
} // namespace faults

// The first fault, with `handlers` the names there are.
constexpr LayoutFault faultAmong(std::span<const ControlLayout> controls,
                                 std::span<const Binding> bindings,
                                 std::span<const char* const> handlers)
{
    const auto known = [&](const char* name) {
        for (const char* handler : handlers) {
            if (sameName(handler, name))
                return true;
        }
        return false;
    };
    return layoutFault(controls, bindings, known);
}

// For a window's tables, in a static_assert: true, or no build. `handlers`
// are the names the window's layout header lists.
consteval bool buildsWith(std::span<const ControlLayout> controls,
                          std::span<const Binding> bindings, std::span<const char* const> handlers)
{
    switch (faultAmong(controls, bindings, handlers)) {
    case LayoutFault::None:
        return true;
    case LayoutFault::UnnamedControl:
        faults::unnamedControl();
        break;
    case LayoutFault::ControlNameUsedTwice:
        faults::controlNameUsedTwice();
        break;
    case LayoutFault::PageOutsideATabbedContainer:
        faults::pageOutsideATabbedContainer();
        break;
    case LayoutFault::NoSuchContainer:
        faults::noSuchContainer();
        break;
    case LayoutFault::ContainerListedBeforeWhatItHolds:
        faults::containerListedBeforeWhatItHolds();
        break;
    case LayoutFault::NoSuchPage:
        faults::noSuchPage();
        break;
    case LayoutFault::NotATimerInAPictureBox:
        faults::notATimerInAPictureBox();
        break;
    case LayoutFault::NotAContainer:
        faults::notAContainer();
        break;
    case LayoutFault::NoSuchHandler:
        faults::noSuchHandlerAmongTheWindowsHandlerNames();
        break;
    case LayoutFault::NoSuchControl:
        faults::bindingToNoSuchControl();
        break;
    case LayoutFault::EventTheControlDoesNotRaise:
        faults::eventTheControlDoesNotRaise();
        break;
    }
    return false;
}

} // namespace ui
