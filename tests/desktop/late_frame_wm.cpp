// A window manager that frames windows as a busy one does: it maps each new
// window where it puts new windows, only then moves it where the window asked
// to be, and announces the frame (_NET_FRAME_EXTENTS) last, a step apart each.
// It offers the request for the frame ahead of the map and answers none. A
// ConfigureRequest is honoured with the client area's own position (static
// gravity), from the program or from anyone else, as a pager or a person's
// drag would move it. SIGUSR1 makes it frame every window anew with a title
// bar 10 pixels taller, as a change of theme does.
//
// usage: late_frame_wm LEFT TOP RIGHT BOTTOM STEP_MS
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* c;
xcb_window_t root;
// Set by the signal handler and acted on in the main loop, because xcb calls must not be made from
// inside a handler.
volatile sig_atomic_t retheme = 0;

// Thickness of each frame edge in pixels, shared by all windows. The member order is that of the
// command line; announce() needs another.
struct Frame
{
    int left, top, right, bottom;
};
Frame frame;

// Where new windows go first.
constexpr int kPlaceX = 40;
constexpr int kPlaceY = 30;

// A window goes through these in order and never back; advance() takes it from one to the next.
enum class Step
{
    Placed,
    Moved,
    Announced
};

// State of one framed window, stored under the id of the program's own window. Its member frame is
// the id of the window drawn around it, not the edge widths in the global of the same name.
struct Client
{
    xcb_window_t frame;
    int x, y; // the client area on the root
    int width, height;
    int wantedX, wantedY; // where the window asked to be
    Step step;
    // When the next step is due; no longer looked at once the step is Announced.
    Clock::time_point next;
};
std::map<xcb_window_t, Client> clients;
std::vector<xcb_window_t> order; // mapping order; the last is active

// Waits for the server's answer on each call. The atom is created if it does not exist yet; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// Replaces the whole property with 32-bit items. The length passed is the number of items, not
// bytes, and an empty list leaves the property present but empty.
void setCardinals(xcb_window_t w, const char* name, xcb_atom_t type,
                  const std::vector<std::uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(name), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

void publishClients()
{
    setCardinals(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {order.begin(), order.end()});
    setCardinals(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW,
                 {order.empty() ? std::uint32_t{XCB_WINDOW_NONE} : order.back()});
}

// Makes a window the last in the order, on top and focused. Windows that are not managed are
// ignored, since a client message can name any id. Erasing before appending keeps each window in
// the list once, even when manage() has just added it.
void activate(xcb_window_t w)
{
    const auto it = clients.find(w);
    if (it == clients.end())
        return;
    std::erase(order, w);
    order.push_back(w);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // The frame is what gets raised, as it is the sibling of the other frames on the root; the
    // focus goes to the program's window inside it.
    xcb_configure_window(c, it->second.frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    publishClients();
}

// Puts the frame around the client area as it now stands, and tells the
// client where it is, as the protocol asks of a window manager.
void layOut(xcb_window_t w, Client& cl)
{
    // Root coordinates, worked outwards from the client area. With edges 4 24 4 4 and a 300 by 200
    // client at 44,54, the frame is 308 by 228 at 40,30.
    const std::uint32_t frameGeometry[] = {
        static_cast<std::uint32_t>(cl.x - frame.left), static_cast<std::uint32_t>(cl.y - frame.top),
        static_cast<std::uint32_t>(cl.width + frame.left + frame.right),
        static_cast<std::uint32_t>(cl.height + frame.top + frame.bottom)};
    xcb_configure_window(c, cl.frame,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         frameGeometry);
    // Relative to the frame, the window's parent now, so the position is just the left and top
    // edges.
    const std::uint32_t clientGeometry[] = {
        static_cast<std::uint32_t>(frame.left), static_cast<std::uint32_t>(frame.top),
        static_cast<std::uint32_t>(cl.width), static_cast<std::uint32_t>(cl.height)};
    xcb_configure_window(c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         clientGeometry);
    // The server's own notification gives the position inside the frame, which says nothing about
    // the place on the screen. This one carries root coordinates.
    xcb_configure_notify_event_t notify{};
    notify.response_type = XCB_CONFIGURE_NOTIFY;
    notify.event = w;
    notify.window = w;
    notify.x = static_cast<std::int16_t>(cl.x);
    notify.y = static_cast<std::int16_t>(cl.y);
    notify.width = static_cast<std::uint16_t>(cl.width);
    notify.height = static_cast<std::uint16_t>(cl.height);
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notify));
}

void announce(xcb_window_t w)
{
    // The property lists left, right, top, bottom, unlike Frame: edges 4 24 6 8 are sent as 4, 6,
    // 24, 8.
    setCardinals(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL,
                 {static_cast<std::uint32_t>(frame.left), static_cast<std::uint32_t>(frame.right),
                  static_cast<std::uint32_t>(frame.top), static_cast<std::uint32_t>(frame.bottom)});
}

// Takes over a window that asked to be mapped: reads its geometry, builds a frame, moves the
// window into it and shows both at the first place. The later steps are left to advance().
void manage(xcb_window_t w, int stepMs)
{
    // Read before the reparenting, while the position is still relative to the root: it is the
    // place the window asked for. There is no reply if the window has already gone.
    auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry)
        return;
    Client cl{};
    cl.frame = xcb_generate_id(c);
    cl.x = kPlaceX + frame.left;
    cl.y = kPlaceY + frame.top;
    cl.width = geometry->width;
    cl.height = geometry->height;
    cl.wantedX = geometry->x;
    cl.wantedY = geometry->y;
    std::free(geometry);
    // The root's redirection covers only its direct children. Once the window sits in the frame,
    // its configure requests reach this program only because the frame redirects them too. The
    // values must follow the order of the mask bits, the pixel before the events.
    const std::uint32_t values[] = {0x808080, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cl.frame, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::uint32_t clientEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, clientEvents);
    // The window is not mapped yet, so this raises no UnmapNotify, which the main loop would take
    // as the window going away.
    xcb_reparent_window(c, w, cl.frame, static_cast<std::int16_t>(frame.left),
                        static_cast<std::int16_t>(frame.top));
    const std::uint32_t normal[] = {1, XCB_WINDOW_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("WM_STATE"), atom("WM_STATE"), 32, 2,
                        normal);
    cl.step = Step::Placed;
    cl.next = Clock::now() + std::chrono::milliseconds(stepMs);
    auto& stored = clients[w] = cl;
    // The frame was created 1 by 1 pixel; this gives it its real size before it is mapped.
    layOut(w, stored);
    xcb_map_window(c, w);
    xcb_map_window(c, stored.frame);
    order.push_back(w);
    activate(w);
}

// Runs on unmap and on destroy. The same event can arrive through both the window and its frame,
// so a second call finds nothing and returns.
void forget(xcb_window_t w)
{
    const auto it = clients.find(w);
    if (it == clients.end())
        return;
    // Back on the root first, where it was, or it would go with its frame.
    xcb_reparent_window(c, w, root, static_cast<std::int16_t>(it->second.x),
                        static_cast<std::int16_t>(it->second.y));
    xcb_destroy_window(c, it->second.frame);
    clients.erase(it);
    std::erase(order, w);
    if (!order.empty())
        activate(order.back());
    // activate() has published already if a window is left; this covers the list having become
    // empty.
    publishClients();
}

void configure(const xcb_configure_request_event_t& request)
{
    const auto it = clients.find(request.window);
    if (it == clients.end()) {
        // Not ours: as asked, in the order the protocol lists the values.
        std::vector<std::uint32_t> values;
        const std::uint16_t mask = request.value_mask;
        if (mask & XCB_CONFIG_WINDOW_X)
            values.push_back(static_cast<std::uint32_t>(request.x));
        if (mask & XCB_CONFIG_WINDOW_Y)
            values.push_back(static_cast<std::uint32_t>(request.y));
        if (mask & XCB_CONFIG_WINDOW_WIDTH)
            values.push_back(request.width);
        if (mask & XCB_CONFIG_WINDOW_HEIGHT)
            values.push_back(request.height);
        if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
            values.push_back(request.border_width);
        if (mask & XCB_CONFIG_WINDOW_SIBLING)
            values.push_back(request.sibling);
        if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
            values.push_back(request.stack_mode);
        xcb_configure_window(c, request.window, mask, values.data());
        return;
    }
    Client& cl = it->second;
    // Only values named in the mask are taken. The others report the current geometry, whose
    // position is relative to the frame: on a plain resize, x would be the left edge's width and
    // the window would jump to the screen's corner.
    if (request.value_mask & XCB_CONFIG_WINDOW_X)
        cl.x = request.x;
    if (request.value_mask & XCB_CONFIG_WINDOW_Y)
        cl.y = request.y;
    if (request.value_mask & XCB_CONFIG_WINDOW_WIDTH)
        cl.width = request.width;
    if (request.value_mask & XCB_CONFIG_WINDOW_HEIGHT)
        cl.height = request.height;
    // Honoured at once; until its own move, where the window asks to be now.
    cl.wantedX = cl.x;
    cl.wantedY = cl.y;
    layOut(request.window, cl);
}

// Takes each window at most one step further per call. With a step of 100 ms, a window mapped at 0
// is moved at about 100 and its frame announced at about 200.
void advance(int stepMs)
{
    const auto now = Clock::now();
    for (auto& [w, cl] : clients) {
        if (cl.step == Step::Announced || now < cl.next)
            continue;
        if (cl.step == Step::Placed) {
            cl.x = cl.wantedX;
            cl.y = cl.wantedY;
            layOut(w, cl);
            cl.step = Step::Moved;
        } else {
            announce(w);
            cl.step = Step::Announced;
        }
        // Counted from now rather than from the missed deadline, so a late wake-up never brings
        // two steps closer together than stepMs.
        cl.next = now + std::chrono::milliseconds(stepMs);
    }
}

// Milliseconds until the earliest pending step, for poll(); -1, which waits without limit, when no
// window has a step left.
int nextTimeout()
{
    int timeout = -1;
    const auto now = Clock::now();
    for (const auto& [w, cl] : clients) {
        if (cl.step == Step::Announced)
            continue;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(cl.next - now).count();
        // The cast to milliseconds drops the fraction, so one is added: 2.7 ms left gives 3, not
        // 2, and poll() does not wake just before the deadline and spin.
        const int wait = ms < 0 ? 0 : static_cast<int>(ms) + 1;
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    return timeout;
}

void becomeManager()
{
    const std::uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Only one client at a time may redirect the root's children. The checked request waits for
    // the server's verdict, so a manager already running is noticed here.
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, events))) {
        std::free(error);
        std::fprintf(stderr, "late_frame_wm: another window manager runs\n");
        std::exit(1);
    }
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Programs recognise a live manager by this property on the root naming a window that carries
    // the same property naming itself.
    for (xcb_window_t w : {root, check})
        setCardinals(w, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    const std::string name = "late-frame";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"),
                        8, static_cast<std::uint32_t>(name.size()), name.data());
    // The request for the frame is offered but never answered, as by a window
    // manager that answers it only once it maps the window: the frame is known
    // only once announced.
    setCardinals(root, "_NET_SUPPORTED", XCB_ATOM_ATOM,
                 {atom("_NET_SUPPORTING_WM_CHECK"), atom("_NET_WM_NAME"), atom("_NET_CLIENT_LIST"),
                  atom("_NET_ACTIVE_WINDOW"), atom("_NET_FRAME_EXTENTS"),
                  atom("_NET_REQUEST_FRAME_EXTENTS")});
    publishClients();
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s LEFT TOP RIGHT BOTTOM STEP_MS\n", argv[0]);
        return 2;
    }
    // Text that is not a number counts as 0.
    frame = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const int stepMs = std::atoi(argv[5]);
    signal(SIGUSR1, [](int) { retheme = 1; });

    c = xcb_connect(nullptr, nullptr);
    // xcb_connect() does not return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "late_frame_wm: cannot open the display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    becomeManager();
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");

    while (!xcb_connection_has_error(c)) {
        if (retheme) {
            retheme = 0;
            // The client areas stay where they are and the frames grow upwards: with the top edge
            // going from 24 to 34, a client at y 54 has its frame at 20 instead of 30.
            frame.top += 10;
            for (auto& [w, cl] : clients) {
                layOut(w, cl);
                announce(w);
            }
        }
        advance(stepMs);
        // Requests are buffered, so they must be sent before the wait or the server would not see
        // them until later.
        xcb_flush(c);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // An interrupted wait is not an error: the signal for a new theme ends it that way, and
        // the loop comes round to the flag.
        if (poll(&fd, 1, nextTimeout()) < 0 && errno != EINTR)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit marks events sent by another client. Without the mask a client message,
            // type 33, would arrive as 161 and match no case.
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const auto* map = reinterpret_cast<xcb_map_request_event_t*>(event);
                if (!clients.count(map->window))
                    manage(map->window, stepMs);
                break;
            }
            case XCB_CONFIGURE_REQUEST:
                configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            case XCB_UNMAP_NOTIFY:
                forget(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                break;
            case XCB_DESTROY_NOTIFY:
                forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == activeWindow)
                    activate(message->window);
                break;
            }
            // Errors from unchecked requests also end up here, with type 0, such as when forget()
            // reparents a window that is already destroyed.
            default:
                break;
            }
            std::free(event);
        }
    }
    return 0;
}
