#pragma once

#include "ui/layout.h"

namespace shell {

// What both windows show alike: the order link, and the handler their
// pictures and order button are bound to.
ui::HyperlinkLabelSettings orderLink();
inline constexpr char kOpenPromotionPage[] = "openPromotionPage";

} // namespace shell
