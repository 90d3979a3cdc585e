/*
 * Joins controls' signals to handlers and checks layouts made at run time. connectEvent finds the
 * event's row in kEventKinds and calls its connect function, which ends in connectSignal.
 */
#include "ui/binder.h"

#include "ui/picture_box.h"
#include "ui/push_button.h"
#include "ui/timer.h"

#include <QObject>

namespace ui {

namespace {

template <class Control, auto signal>
bool connectSignal(QObject& control, QObject& context, const Handler& handler)
{
    auto* sender = qobject_cast<Control*>(&control);
    if (!sender)
        return false;
    // The lambda holds its own copy of the handler and drops the signal's arguments; the
    // connection ends with `context` or the sender.
    QObject::connect(sender, signal, &context, [handler] { handler(); });
    return true;
}

} // namespace

bool connectClicked(QObject& control, QObject& context, const Handler& handler)
{
    return connectSignal<PushButton, &PushButton::clicked>(control, context, handler);
}

bool connectTick(QObject& control, QObject& context, const Handler& handler)
{
    return connectSignal<Timer, &Timer::tick>(control, context, handler);
}

bool connectLeftButtonPressed(QObject& control, QObject& context, const Handler& handler)
{
    return connectSignal<PictureBox, &PictureBox::leftButtonPressed>(control, context, handler);
}

bool connectEvent(Event event, QObject& control, QObject& context, const Handler& handler)
{
    const EventKind* kind = kindOfEvent(event);
    // Created has a null connect, so it gives false here.
    return kind && kind->connect && kind->connect(control, context, handler);
}

bool isReadable(const WindowLayout& layout, const HandlerLookup& handler)
{
    if (!layout.name || !layout.title || layout.outerSize.isEmpty())
        return false;
    // With an empty lookup no name is known, so a layout with any binding fails.
    const auto known = [&](const char* name) { return handler && handler(name); };
    return layoutFault(layout.controls, layout.bindings, known) == LayoutFault::None;
}

} // namespace ui
