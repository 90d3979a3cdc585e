/*
 * Decides whether a window layout is consistent in itself and with the handlers on offer. Control
 * names are gathered first, because containers and bindings refer to controls by name; the first
 * mismatch found rejects the whole layout.
 */
#include "ui/layout.h"

#include "ui/binder.h"

#include <map>
#include <string>

namespace ui {

bool isReadable(const WindowLayout& layout, const HandlerLookup& handler)
{
    if (!layout.name || !layout.title || layout.outerSize.isEmpty())
        return false;
    std::map<std::string, const ControlLayout*> byName;
    for (const ControlLayout& control : layout.controls) {
        // emplace() inserts nothing for a name already there, so duplicates are refused here.
        if (!control.name || !*control.name || !byName.emplace(control.name, &control).second)
            return false;
    }
    for (const ControlLayout& control : layout.controls) {
        if (!control.container) {
            if (control.page != -1)
                return false;
            continue;
        }
        // Both pointers lie in the same vector, so comparing them compares rows: a control in row
        // 2 needs its container in row 3 or later. This also keeps a control from containing
        // itself.
        const auto it = byName.find(control.container);
        // Controls are made from the last row up, so a container comes after
        // what it holds.
        if (it == byName.end() || it->second <= &control)
            return false;
        const ControlSettings& container = it->second->settings;
        if (const auto* tabs = std::get_if<TabbedContainerSettings>(&container)) {
            // With 3 pages, 0 to 2 are accepted; without pages, nothing is.
            if (control.page < 0 || control.page >= static_cast<int>(tabs->pages.size()))
                return false;
        } else if (std::holds_alternative<PictureBoxSettings>(container)) {
            // A picture box holds only invisible things: timers.
            if (!std::holds_alternative<TimerSettings>(control.settings) || control.page != -1)
                return false;
        } else {
            return false;
        }
    }
    for (const Binding& binding : layout.bindings) {
        // An unset lookup fails only a layout that has bindings.
        if (!binding.handler || !handler || !handler(binding.handler))
            return false;
        const ControlSettings* target = nullptr;
        if (binding.control) {
            const auto it = byName.find(binding.control);
            if (it == byName.end())
                return false;
            target = &it->second->settings;
        }
        if (!eventFits(binding, target))
            return false;
    }
    return true;
}

} // namespace ui
