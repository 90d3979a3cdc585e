#pragma once

#include "ui/layout.h"

class QObject;

namespace ui {

// The events a layout can bind, each with the kind of control that has it and
// how a handler is connected to it: one table that both the layout check and
// the builder read.

// Whether the binding's event is one its target has: the window itself when
// the binding names no control, else a control with these settings.
bool eventFits(const Binding& binding, const ControlSettings* control);

// Connects the handler to the control's event, for as long as `context`
// lives; false when the control has no such event (the window's own created
// event is run by the window, not connected).
bool connectEvent(Event event, QObject& control, QObject& context, const Handler& handler);

} // namespace ui
