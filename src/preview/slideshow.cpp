#include "preview/slideshow.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "preview/preview_layout.h"
#include "shell/context.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/push_button.h"
#include "ui/timer.h"
#include "ui/window.h"

#include <array>

namespace preview {

namespace {

constexpr shell::WindowId kPreview = shell::WindowId::Preview;
constexpr int kRotation = 7;

// The box decodes the next slide while it waits, so that the step that shows
// it only has to draw it. The number is only looked at here: the step checks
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

void preparePreview(shell::Context& context)
{
    context.control<ui::HyperlinkLabel>(kPreview, names::kOrderLink)
        .setLinkTarget(context.promotionAddress());

    const QByteArray launcherTitle = context.window(shell::WindowId::Launcher).title();
    context.window(kPreview).setTitle(launcherTitle + content::kPreviewTitleSuffix);

    for (const content::Picture* slide :
         std::array{&content::SLIDE_1, &content::SLIDE_2, &content::SLIDE_3, &content::SLIDE_4,
                    &content::SLIDE_5, &content::SLIDE_6, &content::SLIDE_7})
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
