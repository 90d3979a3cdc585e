# `cpack` in the Windows build (or the windows workflow's package step) makes
# an NSIS installer, lumaqi-<version>-win64.exe, and a portable zip holding
# lumaqi.exe alone. The installer puts the program under Program Files with a
# Start-menu shortcut and an uninstaller listed in Add/Remove Programs.
install(TARGETS lumaqi RUNTIME DESTINATION .)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME "Lumaqi")
set(CPACK_PACKAGE_VENDOR "Lumaqi")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumaqi study-method course presenter")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/")
set(LUMAQI_WINDOWS_PACKAGE "lumaqi-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME "${LUMAQI_WINDOWS_PACKAGE}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Lumaqi")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Lumaqi")
# One Start-menu entry, named as the program's window is; its icon is the one
# in the executable's resources.
set(CPACK_PACKAGE_EXECUTABLES "lumaqi" "Lumaqi")
set(CPACK_STRIP_FILES ON)
# The zip unpacks to lumaqi.exe itself, no folder around it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(_lumaqi_ico "${PROJECT_SOURCE_DIR}/src/content/pictures/default_icon.ico")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_DISPLAY_NAME "Lumaqi ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Lumaqi ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON "${_lumaqi_ico}")
set(CPACK_NSIS_MUI_UNIICON "${_lumaqi_ico}")
# Add/Remove Programs shows the program's own icon.
set(CPACK_NSIS_INSTALLED_ICON_NAME "lumaqi.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for a 64-bit program: it writes to the 64-bit registry
# and Program Files, and needs no 32-bit Windows layer (Debian's Wine has none
# without i386 multiarch).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

include(CPack)
