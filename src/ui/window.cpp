#include "ui/window.h"

#include "platform/frame_extents.h"
#include "ui/binder.h"
#include "ui/cp936.h"
#include "ui/hyperlink_label.h"
#include "ui/label.h"
#include "ui/picture_box.h"
#include "ui/progress_bar.h"
#include "ui/push_button.h"
#include "ui/screen_time.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ui {

namespace {

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QObject* makeControl(const ControlLayout& row, QWidget* parent, const Services& services)
{
    return std::visit(
        Overloaded{
            [&](const LabelSettings& s) -> QObject* { return new Label(s, parent); },
            [&](const ButtonSettings& s) -> QObject* { return new PushButton(s, parent); },
            [&](const ProgressBarSettings& s) -> QObject* { return new ProgressBar(s, parent); },
            [&](const TabbedContainerSettings& s) -> QObject* {
                return new TabbedContainer(s, parent);
            },
            [&](const PictureBoxSettings& s) -> QObject* {
                return new PictureBox(s, parent, services.exhausted, services.frames);
            },
            [&](const HyperlinkLabelSettings& s) -> QObject* {
                return new HyperlinkLabel(s, services.openLink, parent);
            },
            [&](const TimerSettings&) -> QObject* { return nullptr; }, // made once all exist
        },
        row.settings);
}

} // namespace

Window::Window(const WindowLayout& layout) : m_layout(layout), m_screenTime(new ScreenTime(*this))
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (layout.minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (layout.maximizeButton)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setObjectName(QString::fromUtf8(layout.name));
    setAttribute(Qt::WA_QuitOnClose, false); // the program decides when it ends
    setFixedSize(layout.outerSize);
    setTitle(layout.title);
}

std::unique_ptr<Window> Window::build(const WindowLayout& layout, const Services& services)
{
    std::unique_ptr<Window> window(new Window(layout));
    if (!window->makeControls(services))
        return nullptr;
    window->nameBarsByLabels();
    window->orderTabStops();
    window->makeTimers();
    if (!window->bindEvents(services))
        return nullptr;
    return window;
}

bool Window::makeControls(const Services& services)
{
    // Last to first: every control is made above those made before it, so the
    // first one listed ends up on top of its container.
    std::map<std::string, QWidget*> containers{{"", this}};
    for (auto it = m_layout.controls.rbegin(); it != m_layout.controls.rend(); ++it) {
        const auto found = containers.find(it->container ? it->container : "");
        QWidget* parent = found == containers.end() ? nullptr : found->second;
        if (!parent)
            return false;
        QObject* object = makeControl(*it, parent, services);
        if (!object)
            continue;
        auto* widget = static_cast<QWidget*>(object);
        widget->setObjectName(QString::fromUtf8(it->name));
        widget->setGeometry(it->geometry);
        // Pictures have no caption of their own; screen readers get what the
        // layout says they are for, or else the control's name.
        if (const auto* picture = std::get_if<PictureBoxSettings>(&it->settings))
            widget->setAccessibleName(picture->accessibleName ? fromCp936(picture->accessibleName)
                                                              : widget->objectName());
        if (auto* tabs = qobject_cast<TabbedContainer*>(parent))
            tabs->addToPage(widget, it->page, true);
        else
            widget->setVisible(true);
        m_controls.emplace(it->name, widget);
        containers.emplace(it->name, widget);
    }
    return true;
}

void Window::nameBarsByLabels()
{
    // A bar is read by the name of the label that labels it.
    for (const ControlLayout& row : m_layout.controls) {
        const auto* bar = std::get_if<ProgressBarSettings>(&row.settings);
        if (!bar || !bar->labelledBy)
            continue;
        auto* label = control<Label>(bar->labelledBy);
        if (auto* barWidget = control<ProgressBar>(row.name); barWidget && label)
            barWidget->setAccessibleName(label->accessibleName());
    }
}

void Window::orderTabStops()
{
    // Tab stops in increasing tab order; equal orders keep their table order.
    std::vector<PushButton*> stops;
    for (const ControlLayout& row : m_layout.controls) {
        if (auto* button = control<PushButton>(row.name))
            stops.push_back(button);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const PushButton* a, const PushButton* b) {
        return a->tabOrder() < b->tabOrder();
    });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void Window::makeTimers()
{
    // Timers start as they are made, once every control they may touch exists.
    for (const ControlLayout& row : m_layout.controls) {
        const auto* settings = std::get_if<TimerSettings>(&row.settings);
        if (!settings)
            continue;
        auto* timer = new Timer(*settings, this);
        timer->setObjectName(QString::fromUtf8(row.name));
        m_controls.emplace(row.name, timer);
    }
}

bool Window::bindEvents(const Services& services)
{
    for (const Binding& binding : m_layout.bindings) {
        Handler handler = services.handler(binding.handler);
        if (!handler)
            return false;
        if (!binding.control) {
            m_created = handler;
            continue;
        }
        const auto found = m_controls.find(binding.control);
        if (found != m_controls.end())
            connectEvent(binding.event, *found->second, *this, handler);
    }
    return true;
}

void Window::setTitle(const QByteArray& title)
{
    m_title = title;
    setWindowTitle(fromCp936(title));
}

void Window::raiseCreated()
{
    if (m_created)
        m_created();
}

QPoint Window::centredPosition() const
{
    const QScreen* where = screen();
    if (!where)
        return centredPosition({}, {}, m_layout.outerSize);
    return centredPosition(where->geometry(), where->availableGeometry(), m_layout.outerSize);
}

namespace {

int centredOnAxis(int screenStart, int screenLength, int areaStart, int areaLength, int length)
{
    if (length > areaLength)
        return areaStart;
    const int centred = screenStart + (screenLength - length) / 2;
    return std::clamp(centred, areaStart, areaStart + areaLength - length);
}

} // namespace

QPoint Window::centredPosition(const QRect& screen, const QRect& workArea, QSize outer)
{
    // No work area known (a screen that reports none): the whole screen.
    const QRect area = workArea.isEmpty() ? screen : workArea;
    return {centredOnAxis(screen.x(), screen.width(), area.x(), area.width(), outer.width()),
            centredOnAxis(screen.y(), screen.height(), area.y(), area.height(), outer.height())};
}

void Window::prepareToShow()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // Ask the window manager for the frame it will add, once the native
    // window exists with its final flags.
    winId();
    m_frameAsked = platform::askFrameExtents(*this);
}

void Window::showCentred()
{
    prepareToShow();
    // The window manager counts in device pixels, the layout in logical ones;
    // at a fractional scale the outer size can only be met to the nearest pixel.
    const std::optional<QMargins> announced =
        m_frameAsked ? platform::awaitFrameExtents(*this, 200) : std::nullopt;
    placeInFrame(QMarginsF(announced.value_or(QMargins())) / devicePixelRatioF());
    // Frame extents the window manager announced are exact; Qt's own reading
    // of the frame, rounded to logical pixels, can only be worse.
    m_frameFitted = announced.has_value();
    // Some window managers announce the frame only at the map, whether asked
    // or not, or frame the window otherwise than they answered.
    m_frameWatch =
        platform::watchFrameExtents(*this, [this](QMargins frame) { frameAnnounced(frame); });
    show();
}

void Window::placeInFrame(const QMarginsF& frame)
{
    const QSize outer = m_layout.outerSize;
    const QSize wanted = QSizeF(outer.width() - frame.left() - frame.right(),
                                outer.height() - frame.top() - frame.bottom())
                             .toSize();
    if (wanted != size() || minimumSize() != maximumSize())
        setFixedSize(wanted);
    if (m_movedByPerson)
        return;
    // The client area's own position (static gravity): the window manager puts
    // the frame around it, so the frame lands where it is meant to.
    const QPoint offset = QPointF(frame.left(), frame.top()).toPoint();
    const QPoint at = centredPosition() + offset;
    m_placedAt.emplace_back(at, offset);
    if (geometry() != QRect(at, size()))
        setGeometry(QRect(at, size()));
}

void Window::frameAnnounced(QMargins frame)
{
    m_frameFitted = true;
    placeInFrame(QMarginsF(frame) / devicePixelRatioF());
}

void Window::noteMove()
{
    // Until the frame is known the window manager is still framing and placing
    // the window (a busy one announces the frame late, after moves of its own):
    // no one can have dragged a title bar that is not there yet.
    if (!isVisible() || m_movedByPerson || !m_frameFitted)
        return;
    // Where this window put itself, or there with the frame added once more: a
    // window manager that takes the position for the frame's moves the client
    // area by the frame when it frames the window.
    const QPoint at = pos();
    m_movedByPerson = std::none_of(m_placedAt.begin(), m_placedAt.end(), [at](const auto& placed) {
        return at == placed.first || at == placed.first + placed.second;
    });
}

void Window::fitFrame()
{
    if (m_frameFitted || !isVisible())
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // Until the window manager has framed the window its frame reads as
    // nothing; what was set before showing stands until the real one is known.
    // A frame with a shadow of its own reads as larger than it looks; what was
    // set stands as well, the client area its layout's size.
    if (margins.isNull() || m_frameShadowed)
        return;
    if (platform::frameHasAlpha(*this)) {
        m_frameShadowed = true;
        return;
    }
    // Once, when the frame is first known; a window the person has moved stays.
    m_frameFitted = true;
    placeInFrame(QMarginsF(margins));
}

bool Window::justShown() const
{
    return m_screenTime->justShown();
}

bool Window::onScreen() const
{
    const QWindow* native = windowHandle();
    return isVisible() && !isMinimized() && native && native->isExposed();
}

qint64 Window::msSinceLeftScreen() const
{
    return m_screenTime->msSinceLeftScreen();
}

bool Window::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Move)
        noteMove();
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show)
        fitFrame();
    return result;
}

void Window::closeEvent(QCloseEvent* event)
{
    // A disabled window, one under a modal window, cannot be closed.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_closeHandler)
        m_closeHandler();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_layout.escCloses) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Window::stopTimers()
{
    for (auto& [name, object] : m_controls) {
        if (auto* timer = qobject_cast<Timer*>(object))
            timer->stop();
    }
}

} // namespace ui
