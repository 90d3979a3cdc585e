#include "shell/program.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "ui/accessibility.h"
#include "ui/cp936.h"
#include "ui/picture_decoder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cfenv>
#include <cmath>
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

// The window system picks from the sizes offered (title bar 16, task lists 32,
// switchers larger); a size not offered it scales itself, often roughly.
QIcon programIcon(Memory& memory)
{
    ui::Refusal refused;
    const QImage full =
        ui::decodePicture(content::DEFAULT_ICON.bytes(), content::DEFAULT_ICON.size(), &refused);
    if (refused)
        memory.exhausted(*refused);
    QIcon icon;
    // Qt tells of memory it could not have by a null picture.
    const auto add = [&](const QImage& image, std::size_t wanted) {
        if (image.isNull() && !full.isNull())
            memory.exhausted(wanted);
        const QPixmap pixmap = QPixmap::fromImage(image);
        if (pixmap.isNull() && !image.isNull())
            memory.exhausted(static_cast<std::size_t>(image.sizeInBytes()));
        icon.addPixmap(pixmap);
    };
    for (const int side : {16, 32}) {
        // Premultiplied, so that the smooth scaling blends no colour from
        // transparent pixels into the edges.
        add(full.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation),
            static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    }
    add(full, static_cast<std::size_t>(full.sizeInBytes()));
    return icon;
}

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

Program::Program(Platform& platform, Layouts layouts, const HandlerTable& handlers,
                 Allocator& allocator)
    : m_platform(platform), m_fatal(platform), m_memory(m_fatal, allocator),
      m_pictures(m_memory, m_fatal), m_promotionAddress(LUMAQI_PROMOTION_URL),
      m_frames([this](std::size_t size) { m_memory.exhausted(size); })
{
    m_slots[WindowId::Launcher].layout = layouts.launcher;
    m_slots[WindowId::Preview].layout = layouts.preview;
    for (const auto& entry : handlers) {
        const HandlerFunction function = entry.second;
        m_handlers.emplace(entry.first, [this, function] { function(*this); });
    }
    m_services.handler = [this](const char* name) { return handler(name); };
    m_services.openLink = [this](const QByteArray& address) { return openLink(address); };
    m_services.exhausted = [this](std::size_t size) { m_memory.exhausted(size); };
    m_services.frames = &m_frames;
}

Program::~Program() = default;

int Program::start()
{
    prepare();
    runEventLoop();
    return 0;
}

void Program::prepare()
{
    // 1. The services. The open operation needs nothing prepared here: it
    // starts a separate program.
    // Without the converter every title and caption would come out empty.
    if (!ui::cp936Available())
        fatalError(content::kErrorNoTextConverter);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    for (const auto& [id, s] : m_slots) {
        if (!s.layout || !ui::isReadable(*s.layout, m_services.handler))
            fatalError(content::kErrorLayoutUnreadable);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installAccessibility();
    QApplication::setWindowIcon(programIcon(m_memory));

    // 2. Round to nearest, every floating-point exception masked.
    std::fesetenv(FE_DFL_ENV);

    m_pictures.create();
    m_fatal.setCleanup([this] { releaseSharedState(); });

    if (!loadWindow(WindowId::Launcher, false))
        fatalError(content::kErrorLauncherNotCreated);
}

int Program::end()
{
    m_fatal.runCleanup();
    return 0;
}

void Program::fatalError(const QByteArray& message, int code)
{
    m_fatal.raise(message, code);
}

double Program::remainder(double dividend, double divisor)
{
    if (divisor == 0)
        fatalError(content::kErrorRemainderByZero);
    return std::fmod(dividend, divisor);
}

Program::Slot* Program::slot(WindowId id)
{
    const auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : &it->second;
}

ui::Handler Program::handler(const char* name)
{
    const auto it = m_handlers.find(name ? name : "");
    return it == m_handlers.end() ? ui::Handler() : it->second;
}

bool Program::isOpen(WindowId id) const
{
    const auto it = m_slots.find(id);
    return it != m_slots.end() && it->second.window;
}

bool Program::anyWindowOpen() const
{
    for (const auto& [id, s] : m_slots) {
        if (s.window)
            return true;
    }
    return false;
}

ui::Window& Program::window(WindowId id)
{
    Slot* s = slot(id);
    if (!s)
        fatalError(content::kErrorUnknownWindow);
    if (!s->window)
        fatalError(content::kErrorWindowNotOpen);
    return *s->window;
}

bool Program::loadWindow(WindowId id, bool modal)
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
    if (!window) // closed by its own created event
        return true;
    if (modal)
        window->setWindowModality(Qt::ApplicationModal);
    window->showCentred();
    if (!modal)
        return true;

    // What the disabled windows look like is drawn once the modal window has
    // painted itself: it is what the person looks at, and what they would
    // otherwise wait for.
    std::vector<QPointer<ui::Window>> held;
    for (auto& [otherId, other] : m_slots) {
        if (otherId == id || !other.window)
            continue;
        s->disabled.emplace_back(other.window.get(), other.window->isEnabled());
        if (other.window->updatesEnabled()) {
            other.window->setUpdatesEnabled(false);
            held.push_back(other.window.get());
        }
        other.window->setEnabled(false);
        // A modal window the window manager minimised or hid (it may offer
        // both whatever the window asks) would leave a launcher that takes
        // nothing and shows no reason: the desktop's way is to bring the modal
        // window back when its owner is clicked or activated.
        s->blockedWatches.push_back(platform::watchBlockedInput(
            *other.window, [this, id](platform::BlockedInput input) { bringBack(id, input); }));
    }
    const auto release = [held] {
        for (const QPointer<ui::Window>& other : held) {
            if (other)
                other->setUpdatesEnabled(true);
        }
    };
    if (window)
        new OnFirstPaint(*window, release);
    QEventLoop loop;
    s->loop = &loop;
    if (window && !m_quitRequested)
        loop.exec();
    if (s->loop == &loop)
        s->loop = nullptr;
    release(); // closed before it was painted
    if (m_quitRequested)
        QCoreApplication::quit(); // left for the main loop
    return true;
}

void Program::closing(WindowId id)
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
    if (!anyWindowOpen() && m_mainLoopStarted) {
        m_quitRequested = true;
        QCoreApplication::quit();
    }
}

void Program::bringBack(WindowId id, platform::BlockedInput input)
{
    Slot* s = slot(id);
    if (!s || !s->window || s->window->onScreen())
        return;
    // As a window is minimised the window manager gives the focus to the
    // next one, the launcher: that is no one asking for the preview.
    const qint64 gone = s->window->msSinceLeftScreen();
    if (input == platform::BlockedInput::Focus && gone >= 0 && gone < kFocusHandedOnMs)
        return;
    platform::present(*s->window);
}

void Program::runEventLoop()
{
    m_mainLoopStarted = true;
    if (!anyWindowOpen())
        return;
    QCoreApplication::exec();
}

void Program::prepareAhead()
{
    if (const ui::Handler ahead = handler(kPrepareAhead))
        ahead();
}

box::Answer Program::messageBox(const QByteArray& text, int style, const QByteArray& title)
{
    return m_platform.messageBox(text, style,
                                 title.isEmpty() ? content::kMessageBoxDefaultTitle : title, true);
}

bool Program::openLink(const QByteArray& address)
{
    return m_platform.openAddress(address) || m_platform.startBrowser(address);
}

void Program::releaseSharedState()
{
    m_pictures.release();
}

} // namespace shell
