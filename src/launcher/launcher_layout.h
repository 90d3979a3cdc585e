#pragma once

#include "shell/order_link.h"
#include "ui/layout.h"

namespace launcher {

// The launcher's control names (its handlers, tests and tools reach the
// controls by them), its pages and the handlers its layout binds.
namespace names {
inline constexpr char kPages[] = "选择夹1";
// on the loading page
inline constexpr char kLoadingLabel[] = "标签1";
inline constexpr char kProgressBar[] = "进度条1";
inline constexpr char kBanner[] = "图片框1", kLoadingTimer[] = "时钟1"; // the timer on the banner
// on the menu page
inline constexpr char kMenuHeading[] = "标签2";
inline constexpr char kReadFast[] = "按钮1", kCalculateFast[] = "按钮2";
inline constexpr char kWriteFast[] = "按钮3", kRememberFast[] = "按钮4";
inline constexpr char kOrderLink[] = "超级链接框1", kIcon[] = "图片框2";
} // namespace names

inline constexpr int kLoadingPage = 0, kMenuPage = 1;

namespace handlers {
inline constexpr char kPrepareLauncher[] = "prepareLauncher";
inline constexpr char kLoadingStep[] = "loadingStep";
inline constexpr char kOpenPreview[] = "openPreview";
// Every handler name the layout may bind, the one both windows share included.
inline constexpr const char* kBound[] = {kPrepareLauncher, kLoadingStep, kOpenPreview,
                                         shell::kOpenPromotionPage};
} // namespace handlers

// The first window: a loading page (label, progress bar, banner) and a menu
// page (heading, four function buttons, order link, program icon).
const ui::WindowLayout& layout();

} // namespace launcher
