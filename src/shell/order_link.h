#pragma once

#include "ui/layout.h"

namespace shell {

class Context;

// What both windows show alike: the order link, and the handler their
// pictures and order button are bound to, with its name in the layouts.
ui::HyperlinkLabelSettings orderLink();
inline constexpr char kOpenPromotionPage[] = "openPromotionPage";
// Hands the promotion page on.
void openPromotionPage(Context& context);

} // namespace shell
