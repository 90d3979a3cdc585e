#pragma once

#include "content/pictures.h"

#include <array>

namespace content {

// The course's slides, in the order the preview shows them.
inline constexpr std::array<const Picture*, 7> kSlides{&SLIDE_1, &SLIDE_2, &SLIDE_3, &SLIDE_4,
                                                       &SLIDE_5, &SLIDE_6, &SLIDE_7};

} // namespace content
