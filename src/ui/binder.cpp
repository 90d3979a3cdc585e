#include "ui/binder.h"

#include "ui/picture_box.h"
#include "ui/push_button.h"
#include "ui/timer.h"

#include <QObject>

#include <optional>
#include <variant>

namespace ui {

namespace {

// The control kind that has an event, as its settings' place in ControlSettings.
template <class Settings, std::size_t I = 0> constexpr std::size_t kindOf()
{
    if constexpr (std::is_same_v<std::variant_alternative_t<I, ControlSettings>, Settings>)
        return I;
    else
        return kindOf<Settings, I + 1>();
}

template <class Control, auto signal>
bool connectSignal(QObject& control, QObject& context, const Handler& handler)
{
    auto* sender = qobject_cast<Control*>(&control);
    if (!sender)
        return false;
    QObject::connect(sender, signal, &context, [handler] { handler(); });
    return true;
}

struct EventKind
{
    Event event;
    std::optional<std::size_t> control; // empty: the window itself
    bool (*connect)(QObject& control, QObject& context, const Handler& handler);
};

// clang-format off
constexpr EventKind kEventKinds[] = {
    // event                   control kind                    how it connects
    {Event::Created,           std::nullopt,                   nullptr},
    {Event::Clicked,           kindOf<ButtonSettings>(),       &connectSignal<PushButton, &PushButton::clicked>},
    {Event::Tick,              kindOf<TimerSettings>(),        &connectSignal<Timer, &Timer::tick>},
    {Event::LeftButtonPressed, kindOf<PictureBoxSettings>(),   &connectSignal<PictureBox, &PictureBox::leftButtonPressed>},
};
// clang-format on

const EventKind* kindOfEvent(Event event)
{
    for (const EventKind& kind : kEventKinds) {
        if (kind.event == event)
            return &kind;
    }
    return nullptr;
}

} // namespace

bool eventFits(const Binding& binding, const ControlSettings* control)
{
    const EventKind* kind = kindOfEvent(binding.event);
    if (!kind)
        return false;
    if (!binding.control || !control)
        return !binding.control && !kind->control;
    return kind->control == control->index();
}

bool connectEvent(Event event, QObject& control, QObject& context, const Handler& handler)
{
    const EventKind* kind = kindOfEvent(event);
    return kind && kind->connect && kind->connect(control, context, handler);
}

} // namespace ui
