#include "platform/blocked_input_native.h"

#include "platform/linux/x11.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform::native {

namespace {

using x11::atom;

// The fields of an XInput 2 device event up to its window (XIDeviceEvent):
// Qt takes pointer input through XInput 2 where the server offers it.
struct DeviceEventHead
{
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
};

constexpr std::uint16_t kXIKeyPress = 2;
constexpr std::uint16_t kXIButtonPress = 4;

// Which of the X server's events is input that reached one window.
class Reader
{
public:
    Reader(xcb_connection_t* c, xcb_window_t window) : m_window(window)
    {
        static constexpr char kInput[] = "XInputExtension";
        const auto cookie = xcb_query_extension(c, sizeof kInput - 1, kInput);
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, cookie, nullptr)) {
            if (reply->present)
                m_inputOpcode = reply->major_opcode;
            std::free(reply);
        }
        m_protocols = atom(c, "WM_PROTOCOLS");
        m_takeFocus = atom(c, "WM_TAKE_FOCUS");
    }

    std::optional<BlockedInput> operator()(const void* message) const
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            if (reinterpret_cast<const xcb_button_press_event_t*>(event)->event == m_window)
                return BlockedInput::Press;
            break;
        case XCB_KEY_PRESS:
            if (reinterpret_cast<const xcb_key_press_event_t*>(event)->event == m_window)
                return BlockedInput::Press;
            break;
        case XCB_GE_GENERIC: {
            if (m_inputOpcode == 0)
                break;
            DeviceEventHead head;
            std::memcpy(&head, event, sizeof head);
            if (head.extension == m_inputOpcode &&
                (head.eventType == kXIButtonPress || head.eventType == kXIKeyPress) &&
                head.event == m_window)
                return BlockedInput::Press;
            break;
        }
        case XCB_FOCUS_IN: {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            // Focus that only follows the pointer, or moves inside the window,
            // or comes with a grab, is not the window being activated.
            if (focus->event == m_window && focus->mode == XCB_NOTIFY_MODE_NORMAL &&
                focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
                focus->detail != XCB_NOTIFY_DETAIL_INFERIOR)
                return BlockedInput::Focus;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            // Activated while it has the focus already: the window manager
            // only offers the focus again.
            const auto* offer = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (offer->window == m_window && offer->type == m_protocols && offer->format == 32 &&
                offer->data.data32[0] == m_takeFocus)
                return BlockedInput::Focus;
            break;
        }
        default:
            break;
        }
        return std::nullopt;
    }

private:
    xcb_window_t m_window;
    std::uint8_t m_inputOpcode = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_takeFocus = XCB_ATOM_NONE;
};

} // namespace

std::optional<InputReader> inputReader(QWidget& window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = x11::qtConnection();
    if (!c)
        return std::nullopt;
    return InputReader{"xcb_generic_event_t", Reader(c, id)};
}

std::unique_ptr<QObject> watchThroughQt(QWidget& window, std::function<void(BlockedInput)> reached)
{
    if (QGuiApplication::platformName() != u"wayland")
        return nullptr;
    // Wayland tells a client nothing of a press on a window Qt blocks, nor of
    // its window being minimised; what Qt reports is the compositor giving a
    // window the keyboard focus, which it does when the window is clicked or
    // activated, and when the modal window above it is minimised.
    auto watch = std::make_unique<QObject>();
    const QPointer<QWidget> watched(&window);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watch.get(),
                     [watched, reached = std::move(reached)](QWindow* focused) {
                         if (watched && focused && focused == watched->windowHandle())
                             reached(BlockedInput::Focus);
                     });
    return watch;
}

void presentNatively(QWidget& window)
{
    if (QGuiApplication::platformName() == u"wayland") {
        // A Wayland client can neither raise its window nor bring it out of
        // the minimised state, and the compositor may refuse the activation Qt
        // asks for: the window is mapped anew, which every compositor shows,
        // in front and with the focus.
        if (window.isVisible()) {
            window.hide();
            window.show();
        }
        return;
    }
    xcb_connection_t* c = x11::qtConnection();
    if (!c)
        return;
    // Qt asks for activation as an application, which a window manager may
    // refuse, and not at all for a window it takes to be unmapped; a request
    // from the desktop's own task list (source 2) also ends show-desktop mode.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom(c, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

} // namespace platform::native
