#pragma once

#include <QObject>

#include <memory>

// The cases of the desktop platform that only one system has, from that
// system's file (desktop_platform_linux.cpp, desktop_platform_windows.cpp).
std::unique_ptr<QObject> systemDesktopCases();
