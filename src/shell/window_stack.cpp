#include "shell/window_stack.h"

#include "content/texts.h"
#include "ui/binder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <functional>
#include <utility>

namespace shell {

namespace {

// Long enough for a notice to be on screen and drawn, far shorter than anyone
// takes to read and answer it.
constexpr int kPrepareDelayMs = 100;
// The window manager hands the focus on in the same moment a window leaves
// the screen; anything later is someone activating the window it went to.
constexpr qint64 kFocusHandedOnMs = 500;

// Runs `then` once, as the watched window gets its first paint event.
class OnFirstPaint final : public QObject
{
public:
    OnFirstPaint(QWidget& window, std::function<void()> then)
        : QObject(&window), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then)
            std::exchange(m_then, {})();
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

WindowStack::WindowStack(Layouts layouts, const ui::Services& services, FatalError& fatal)
    : m_services(services), m_fatal(fatal)
{
    m_slots[WindowId::Launcher].layout = layouts.launcher;
    m_slots[WindowId::Preview].layout = layouts.preview;
}

WindowStack::~WindowStack() = default;

bool WindowStack::readable() const
{
    for (const auto& [id, s] : m_slots) {
        if (!s.layout || !ui::isReadable(*s.layout, m_services.handler))
            return false;
    }
    return true;
}

WindowStack::Slot* WindowStack::slot(WindowId id)
{
    const auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : &it->second;
}

bool WindowStack::isOpen(WindowId id) const
{
    const auto it = m_slots.find(id);
    return it != m_slots.end() && it->second.window;
}

bool WindowStack::anyOpen() const
{
    for (const auto& [id, s] : m_slots) {
        if (s.window)
            return true;
    }
    return false;
}

ui::Window& WindowStack::window(WindowId id)
{
    Slot* s = slot(id);
    if (!s)
        m_fatal.raise(content::kErrorUnknownWindow);
    if (!s->window)
        m_fatal.raise(content::kErrorWindowNotOpen);
    return *s->window;
}

bool WindowStack::load(WindowId id, bool modal)
{
    Slot* s = slot(id);
    if (!s || !s->layout)
        return false;
    if (s->window) {
        ui::Window& open = *s->window;
        if (open.isMinimized())
            open.showNormal();
        else
            open.activateWindow();
        return true;
    }

    std::unique_ptr<ui::Window> built = ui::Window::build(*s->layout, m_services);
    if (!built || !QGuiApplication::primaryScreen())
        return false;
    const QPointer<ui::Window> window = built.get();
    window->setCloseHandler([this, id] { closing(id); });
    s->window = std::move(built);

    // A created event may wait on the user (the launcher's notice): meanwhile
    // the window gets ready to be shown, once what is on screen has been drawn.
    QTimer::singleShot(kPrepareDelayMs, window.data(), &ui::Window::prepareToShow);
    window->raiseCreated();
    // Closed by its own created event, before it was shown: the slot let it go
    // (the widget itself goes later), as if it could not be loaded.
    if (!window || s->window.get() != window.data())
        return false;
    if (modal)
        window->setWindowModality(Qt::ApplicationModal);
    window->showCentred();
    if (!modal)
        return true;

    blockOthers(id, *s);
    QEventLoop loop;
    s->loop = &loop;
    if (window && !m_quitRequested)
        loop.exec();
    if (s->loop == &loop)
        s->loop = nullptr;
    if (m_quitRequested)
        QCoreApplication::quit(); // left for the main loop
    return true;
}

void WindowStack::blockOthers(WindowId id, Slot& modal)
{
    // What the disabled windows look like is drawn once the modal window has
    // painted itself: it is what the person looks at, and what they would
    // otherwise wait for.
    std::vector<QPointer<ui::Window>> held;
    for (auto& [otherId, other] : m_slots) {
        if (otherId == id || !other.window)
            continue;
        modal.disabled.emplace_back(other.window.get(), other.window->isEnabled());
        if (other.window->updatesEnabled()) {
            other.window->setUpdatesEnabled(false);
            held.push_back(other.window.get());
        }
        other.window->setEnabled(false);
        // A modal window the window manager minimised or hid (it may offer
        // both whatever the window asks) would leave a launcher that takes
        // nothing and shows no reason: the desktop's way is to bring the modal
        // window back when its owner is clicked or activated.
        modal.blockedWatches.push_back(platform::watchBlockedInput(
            *other.window, [this, id](platform::BlockedInput input) { bringBack(id, input); }));
    }
    if (modal.window && !held.empty()) {
        new OnFirstPaint(*modal.window, [held] {
            for (const QPointer<ui::Window>& other : held) {
                if (other)
                    other->setUpdatesEnabled(true);
            }
        });
    }
}

void WindowStack::closing(WindowId id)
{
    Slot* s = slot(id);
    if (!s || !s->window)
        return;
    s->blockedWatches.clear();
    // Enable first: the launcher must be usable again as the preview goes.
    std::vector<QPointer<ui::Window>> reenabled;
    for (auto& [other, wasEnabled] : s->disabled) {
        if (!other)
            continue;
        other->setUpdatesEnabled(true); // if it closes before it was painted
        other->setEnabled(wasEnabled);
        reenabled.push_back(other);
    }
    s->disabled.clear();

    // Destroyed for the rest of the program at once; the widget itself goes
    // once its close event has been handled.
    ui::Window* window = s->window.release();
    window->stopTimers();
    window->hide();
    window->deleteLater();

    if (s->loop) {
        s->loop->quit();
        s->loop = nullptr;
    }
    for (const QPointer<ui::Window>& other : reenabled) {
        if (other && other->isEnabled()) {
            other->raise();
            other->activateWindow();
        }
    }
    if (!anyOpen() && m_mainLoopStarted) {
        m_quitRequested = true;
        QCoreApplication::quit();
    }
}

void WindowStack::bringBack(WindowId id, platform::BlockedInput input)
{
    Slot* s = slot(id);
    if (!s || !s->window)
        return;
    ui::Window& modal = *s->window;
    const bool focus = input == platform::BlockedInput::Focus;
    if (!modal.onScreen()) {
        // As a window is minimised the window manager gives the focus to the
        // next one, the launcher: that is no one asking for the preview.
        const qint64 gone = modal.msSinceLeftScreen();
        if (focus && gone >= 0 && gone < kFocusHandedOnMs)
            return;
    } else {
        // A window manager that keeps a modal window above its owner has left
        // it in front and active: nothing to bring forward. Others raise and
        // activate the window that was clicked or activated, the blocked one,
        // and the modal window is asked for as the desktop's task list would.
        // Whether that brings it forward is the window manager's choice: the
        // Xwayland window managers of wlroots compositors, sway's by default,
        // only mark it as wanting attention; weston's acts on no request of a
        // client at all.
        if (modal.isActiveWindow())
            return;
        // The focus handed back to the blocked window right after such a
        // request is the window manager's answer to it, not someone asking
        // again: asking once more would go on for as long as it answers so.
        if (focus && s->presented.isValid() && !s->presented.hasExpired(kFocusHandedOnMs))
            return;
    }
    s->presented.start();
    platform::present(modal);
}

int WindowStack::run()
{
    m_mainLoopStarted = true;
    if (!anyOpen())
        return 0;
    return QCoreApplication::exec();
}

} // namespace shell
