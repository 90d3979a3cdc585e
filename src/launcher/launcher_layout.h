#pragma once

#include "ui/layout.h"

namespace launcher {

// The launcher's control names (its handlers, tests and tools reach the
// controls by them), its pages and the handlers its layout binds.
namespace names {
inline constexpr char kPages[] = "选择夹1";
inline constexpr char kLoadingLabel[] = "标签1";
inline constexpr char kProgressBar[] = "进度条1";
inline constexpr char kBanner[] = "图片框1";
inline constexpr char kLoadingTimer[] = "时钟1";
inline constexpr char kMenuHeading[] = "标签2";
inline constexpr char kReadFast[] = "按钮1";
inline constexpr char kCalculateFast[] = "按钮2";
inline constexpr char kWriteFast[] = "按钮3";
inline constexpr char kRememberFast[] = "按钮4";
inline constexpr char kOrderLink[] = "超级链接框1";
inline constexpr char kIcon[] = "图片框2";
} // namespace names

inline constexpr int kLoadingPage = 0;
inline constexpr int kMenuPage = 1;

namespace handlers {
inline constexpr char kPrepareLauncher[] = "prepareLauncher";
inline constexpr char kLoadingStep[] = "loadingStep";
inline constexpr char kOpenPreview[] = "openPreview";
} // namespace handlers

// The first window: a loading page (label, progress bar, banner) and a menu
// page (heading, four function buttons, order link, program icon).
const ui::WindowLayout& layout();

} // namespace launcher
