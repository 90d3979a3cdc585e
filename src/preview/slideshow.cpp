#include "preview/slideshow.h"

#include "content/slides.h"
#include "content/texts.h"
#include "preview/preview_layout.h"
#include "shell/context.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/picture_frames.h"
#include "ui/push_button.h"
#include "ui/timer.h"
#include "ui/window.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <variant>

namespace preview {

namespace {

constexpr shell::WindowId kPreview = shell::WindowId::Preview;
constexpr int kRotation = static_cast<int>(content::kSlides.size());
constexpr int kAfterMenuPaintMs = 50;

// The next slide is made ahead, off the UI thread, so that the step that
// shows it only has to copy it. The number is only looked at here: the step checks
// it and raises the error if there is one.
void announceNextSlide(shell::Context& context)
{
    const std::int32_t next = context.slideCounter() % kRotation + 1;
    if (next < 1 || next > context.pictures().count())
        return;
    const shell::PictureList::Entry upcoming = context.pictures().entry(next);
    context.control<ui::PictureBox>(kPreview, names::kSlide)
        .setUpcoming(upcoming.bytes, upcoming.size);
}

} // namespace

// The glyphs of the buttons' captions and the style's pictures at their size
// are cached from then on, for the preview's first paint.
void drawButtonsOffScreen()
{
    for (const ui::ControlLayout& row : layout().controls) {
        const auto* settings = std::get_if<ui::ButtonSettings>(&row.settings);
        if (!settings)
            continue;
        ui::PushButton button(*settings, nullptr);
        button.resize(row.geometry.size());
        QImage image(button.size(), QImage::Format_RGB32);
        if (!image.isNull())
            button.render(&image);
    }
}

void prepareAhead(shell::Context& context)
{
    const auto& controls = layout().controls;
    const auto box = std::find_if(controls.begin(), controls.end(), [](const ui::ControlLayout& c) {
        return std::strcmp(c.name, names::kSlide) == 0;
    });
    const auto* settings =
        box == controls.end() ? nullptr : std::get_if<ui::PictureBoxSettings>(&box->settings);
    if (!settings)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    ui::PictureFrames& frames = context.frames();
    frames.prepareOpening(layout(), ratio);
    // The list holds copies of these very bytes once the preview has been
    // created: the frame made of the original serves them.
    const content::Picture& next =
        *content::kSlides[std::size_t(context.slideCounter() % kRotation)];
    frames.prepare(QByteArray::fromRawData(reinterpret_cast<const char*>(next.bytes()),
                                           static_cast<qsizetype>(next.size())),
                   settings->mode, box->geometry.size(), ratio);
    // Once the menu is on screen, not on its way there.
    if (context.isOpen(shell::WindowId::Launcher))
        QTimer::singleShot(kAfterMenuPaintMs, &context.window(shell::WindowId::Launcher),
                           &drawButtonsOffScreen);
}

void preparePreview(shell::Context& context)
{
    context.control<ui::HyperlinkLabel>(kPreview, names::kOrderLink)
        .setLinkTarget(context.promotionAddress());

    const QByteArray launcherTitle = context.window(shell::WindowId::Launcher).title();
    context.window(kPreview).setTitle(launcherTitle + content::kPreviewTitleSuffix);

    // Every opening appends the seven slides again, and nothing removes them
    // before the program ends: the list growing by seven copies per opening
    // is the design, not a leak to mend. The slide counter walks the first
    // seven entries (showNextSlide).
    for (const content::Picture* slide : content::kSlides)
        context.pictures().append(slide->bytes(), slide->size());
    announceNextSlide(context);
}

void showNextSlide(shell::Context& context)
{
    std::int32_t& counter = context.slideCounter();
    counter = static_cast<std::int32_t>(context.remainder(counter, kRotation)) + 1;
    const shell::PictureList::Entry entry = context.pictures().entry(counter);
    context.control<ui::PictureBox>(kPreview, names::kSlide).setPicture(entry.bytes, entry.size);
    announceNextSlide(context);
}

void togglePlayback(shell::Context& context)
{
    auto& button = context.control<ui::PushButton>(kPreview, names::kPlayButton);
    auto& timer = context.control<ui::Timer>(kPreview, names::kSlideTimer);
    if (button.caption() == content::kPauseCaption) {
        timer.setInterval(0);
        button.setCaption(content::kContinueCaption);
        return;
    }
    if (button.caption() == content::kContinueCaption) {
        showNextSlide(context);
        timer.setInterval(kSlidePeriod);
        button.setCaption(content::kPauseCaption);
    }
}

} // namespace preview
