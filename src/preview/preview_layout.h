#pragma once

#include "shell/order_link.h"
#include "ui/layout.h"

namespace preview {

// The modal slideshow window: the slide picture, the play and order buttons
// and the order link.
const ui::WindowLayout& layout();

// Its control names (its handlers, tests and tools reach the controls by
// them), its slide period and the handlers its layout binds.
namespace names {
inline constexpr char kSlide[] = "图片框1",
                      kSlideTimer[] = "时钟_播放图片"; // the timer on the slide
inline constexpr char kPlayButton[] = "按钮_播放";
inline constexpr char kOrderButton[] = "按钮2";
inline constexpr char kOrderLink[] = "超级链接框1";
} // namespace names

// Milliseconds each slide stays while the show plays.
inline constexpr int kSlidePeriod = 10000;

namespace handlers {
inline constexpr char kPreparePreview[] = "preparePreview";
inline constexpr char kShowNextSlide[] = "showNextSlide", kTogglePlayback[] = "togglePlayback";
// Every handler name the layout may bind, the one both windows share included.
inline constexpr const char* kBound[] = {kPreparePreview, kShowNextSlide, kTogglePlayback,
                                         shell::kOpenPromotionPage};
} // namespace handlers

} // namespace preview
