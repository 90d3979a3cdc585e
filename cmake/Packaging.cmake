# `cpack -G DEB` in the build directory (or the `package` target) makes
# lumaqi_<version>-<release>_<arch>.deb from the rules in Install.cmake.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumaqi")
set(CPACK_PACKAGE_VENDOR "Lumaqi")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${LUMAQI_MAINTAINER}")
# The synopsis completes "lumaqi is a ..."; Debian reads it after the name.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "presenter of a study-method course, in Chinese")
# One string, wrapped for `apt show`; separate arguments would make a list.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Presents the Lumaqi study-method course, with its user interface in\n"
    "simplified Chinese. A launcher offers four topics of the course, each a\n"
    "slideshow of course pictures that can be paused; the pictures and the\n"
    "order button open the course's web page in the default browser.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The build is RelWithDebInfo; the package carries no debug information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LUMAQI_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt loads its xcb platform plugin at run
# time, the texts need a CJK font (any of the common ones), and the browser is
# opened through xdg-open. On a Wayland session the program runs through
# Xwayland, where its windows are centred and framed as designed; the Wayland
# plugin is what it falls back on where there is no Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
