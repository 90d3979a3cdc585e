#include "platform/message_buses.h"

#include "platform/window_system.h"

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// For every question together: a bus that answers needs a few milliseconds,
// and a start that gives up on one still shows its first window within two
// seconds.
constexpr std::chrono::milliseconds kBudget{1000};
// Beyond the budget, for the checking thread to end and hand over its result.
constexpr std::chrono::milliseconds kHandOver{200};

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kLauncherName = "org.a11y.Bus";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";

enum class Answer
{
    Given,
    Refused, // an error at once, which Qt takes as quickly
    None,    // nothing in time
};

// The sockets of the open connections. libdbus waits for a bus to finish
// authenticating with no time limit, whatever the call's timeout: when the
// time is up, shutting the sockets down ends that wait.
class Sockets
{
public:
    bool add(int fd)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_over)
            return false;
        m_fds.push_back(fd);
        return true;
    }
    void remove(int fd)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fds.erase(std::remove(m_fds.begin(), m_fds.end(), fd), m_fds.end());
    }
    void shutDown()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_over = true;
        for (const int fd : m_fds)
            ::shutdown(fd, SHUT_RDWR);
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_fds;
    bool m_over = false;
};

// A private connection to one bus: Qt's own connections are left alone.
class Connection
{
public:
    Connection(const std::string& address, Clock::time_point deadline, Sockets& sockets)
        : m_deadline(deadline), m_sockets(sockets)
    {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        dbus_error_free(&error);
        if (!m_connection)
            return;
        dbus_connection_set_exit_on_disconnect(m_connection, false);
        if (!dbus_connection_get_socket(m_connection, &m_fd) || !m_sockets.add(m_fd))
            m_fd = -1;
    }
    ~Connection()
    {
        if (!m_connection)
            return;
        // Before the socket closes: its number may be reused at once.
        if (m_fd >= 0)
            m_sockets.remove(m_fd);
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool opened() const { return m_connection != nullptr; }

    // The first message on a bus connection; until the bus answers it, no
    // other message of that connection goes anywhere.
    Answer hello() { return call(kBusName, kBusPath, kBusName, "Hello", nullptr, nullptr); }

    Answer nameHasOwner(const char* name, bool& owned)
    {
        DBusMessage* reply = nullptr;
        const Answer answer = call(kBusName, kBusPath, kBusName, "NameHasOwner", name, &reply);
        dbus_bool_t value = false;
        if (answer == Answer::Given)
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
        owned = value;
        release(reply);
        return answer;
    }

    Answer launcherAddress(std::string& address)
    {
        DBusMessage* reply = nullptr;
        const Answer answer =
            call(kLauncherName, "/org/a11y/bus", kLauncherName, "GetAddress", nullptr, &reply);
        const char* value = nullptr;
        if (answer == Answer::Given &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID))
            address = value;
        release(reply);
        return answer;
    }

    Answer pingRegistry()
    {
        return call(kRegistryName, "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer", "Ping",
                    nullptr, nullptr);
    }

private:
    // Sends a method call (with one string argument, if any) and waits for
    // its reply until the deadline; the reply, if asked for, is the caller's.
    Answer call(const char* destination, const char* path, const char* interface,
                const char* method, const char* argument, DBusMessage** reply)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (!m_connection || m_fd < 0 || left.count() <= 0)
            return Answer::None;
        DBusMessage* message = dbus_message_new_method_call(destination, path, interface, method);
        if (!message)
            return Answer::Refused;
        // Starting a service is not ours to do: Qt would start it itself.
        dbus_message_set_auto_start(message, false);
        if (argument)
            dbus_message_append_args(message, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* answer = dbus_connection_send_with_reply_and_block(
            m_connection, message, int(std::max<long long>(1, left.count())), &error);
        dbus_message_unref(message);
        Answer result = Answer::Given;
        if (!answer) {
            const bool silent = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ||
                                dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
            result = silent ? Answer::None : Answer::Refused;
        }
        dbus_error_free(&error);
        if (reply)
            *reply = answer;
        else
            release(answer);
        return result;
    }

    static void release(DBusMessage* message)
    {
        if (message)
            dbus_message_unref(message);
    }

    DBusConnection* m_connection = nullptr;
    int m_fd = -1;
    Clock::time_point m_deadline;
    Sockets& m_sockets;
};

std::string escaped(const std::string& value)
{
    char* text = dbus_address_escape_value(value.c_str());
    std::string result = text ? text : "";
    dbus_free(text);
    return result;
}

// The session bus as libdbus finds it: the variable, else the user's bus in
// the runtime folder, else one started through X11.
std::string sessionAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return address;
    if (const char* folder = std::getenv("XDG_RUNTIME_DIR")) {
        const std::string path = std::string(folder) + "/bus";
        struct stat status
        {
        };
        if (stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
            status.st_uid == getuid())
            return "unix:path=" + escaped(path);
    }
    return "autolaunch:";
}

// The accessibility bus that a launcher announces on the X root window, which
// Qt connects to whatever the launcher says on the session bus.
std::string addressOnDisplay()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string address;
    if (xcb_connection_has_error(c) == 0) {
        const char name[] = "AT_SPI_BUS";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_get_property_reply_t* value = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
            if (value && value->format == 8)
                address.assign(static_cast<const char*>(xcb_get_property_value(value)),
                               std::size_t(xcb_get_property_value_length(value)));
            std::free(value);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return address;
}

// False when the accessibility bus or its registry does not answer in time.
bool accessibilityAnswers(const std::string& address, Clock::time_point deadline, Sockets& sockets)
{
    Connection bus(address, deadline, sockets);
    if (!bus.opened())
        return true;
    const Answer hello = bus.hello();
    if (hello != Answer::Given)
        return hello == Answer::Refused;
    return bus.pingRegistry() != Answer::None;
}

// Asks what Qt's bridge will ask before the first window, in its order
// (Qt 6.4, QSpiAccessibleBridge): the bus a variable names, or else the
// session bus, the launcher on it, the bus the launcher hands out and the one
// on the X root window, and on the accessibility bus the registry.
bool busesAnswer(Clock::time_point deadline, Sockets& sockets)
{
    if (const char* named = std::getenv("AT_SPI_BUS_ADDRESS"); named && *named)
        return accessibilityAnswers(named, deadline, sockets);

    Connection session(sessionAddress(), deadline, sockets);
    if (!session.opened())
        return true;
    if (const Answer hello = session.hello(); hello != Answer::Given)
        return hello == Answer::Refused;
    bool launcher = false;
    if (session.nameHasOwner(kLauncherName, launcher) == Answer::None)
        return false;
    std::string handedOut;
    if (launcher) {
        if (session.launcherAddress(handedOut) == Answer::None)
            return false;
        if (!handedOut.empty() && !accessibilityAnswers(handedOut, deadline, sockets))
            return false;
    }
    const std::string onDisplay = runsOnX11() ? addressOnDisplay() : std::string();
    return onDisplay.empty() || onDisplay == handedOut ||
           accessibilityAnswers(onDisplay, deadline, sockets);
}

} // namespace

void checkMessageBuses()
{
    dbus_threads_init_default();
    // libdbus would otherwise ignore SIGPIPE for the whole process.
    dbus_connection_set_change_sigpipe(false);
    const Clock::time_point deadline = Clock::now() + kBudget;
    auto result = std::make_shared<std::promise<bool>>();
    auto sockets = std::make_shared<Sockets>();
    std::future<bool> answered = result->get_future();
    // On a thread of its own: opening a connection has no time limit either
    // (a bus started through X11, a connection queue that is full). A thread
    // still stuck there when the time is up is left to it.
    bool started = true;
    try {
        std::thread([result, sockets, deadline] {
            result->set_value(busesAnswer(deadline, *sockets));
        }).detach();
    } catch (const std::system_error&) {
        // No thread for the check: the buses go unasked, and unused.
        started = false;
    }
    const bool finished = started && answered.wait_until(deadline) == std::future_status::ready;
    if (finished && answered.get())
        return;
    if (started && !finished) {
        // What the thread is still waiting for did not come in time, whatever
        // the shutdown makes of it; the thread then ends.
        sockets->shutDown();
        answered.wait_for(kHandOver);
    }
    // Qt then finds no session bus, and with it no accessibility bus; the
    // address is one libdbus refuses at once.
    std::fputs(started ? "lumaqi: a message bus of the desktop did not answer in time; "
                         "this run goes without accessibility.\n"
                       : "lumaqi: no thread to ask the desktop's message buses; "
                         "this run goes without accessibility.\n",
               stderr);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
}

} // namespace platform
