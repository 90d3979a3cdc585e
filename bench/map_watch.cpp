// Prints when the window manager maps and unmaps the frame of each managed
// window, stamped with CLOCK_MONOTONIC as the event is read, so a script can
// time a program's windows from its own clock. Polling tools see a map only on
// their next look; this sees it as it happens.
//
// With --unmanaged (an X server with no window manager) it reports the maps
// of the root's own children instead: there are no frames then.
//
// Output, one line each, flushed at once:
//   ready
//   map <client id> <seconds>
//   unmap <client id> <seconds>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const bool unmanaged = argc > 1 && std::strcmp(argv[1], "--unmanaged") == 0;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "map_watch: cannot connect to the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: once it returns, the server reports to us.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, xcb_window_t> clientOfFrame;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const double at = now();
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (e->parent != root)
                clientOfFrame[e->parent] = e->window;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const auto found = clientOfFrame.find(e->window);
            if (found != clientOfFrame.end())
                std::printf("map 0x%x %.6f\n", found->second, at);
            else if (unmanaged && e->event == root && !e->override_redirect)
                std::printf("map 0x%x %.6f\n", e->window, at);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            const auto found = clientOfFrame.find(e->window);
            if (found != clientOfFrame.end())
                std::printf("unmap 0x%x %.6f\n", found->second, at);
            else if (unmanaged && e->event == root)
                std::printf("unmap 0x%x %.6f\n", e->window, at);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            clientOfFrame.erase(e->window);
            break;
        }
        default:
            break;
        }
        std::fflush(stdout);
        std::free(event);
    }
    return 0;
}
