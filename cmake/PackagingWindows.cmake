# `cpack` in the Windows build (or the windows workflow's package step) makes
# an NSIS installer, lumaqi-<version>-win64.exe, in Simplified Chinese from
# our own script (dist/windows/NSIS.template.in), and a portable zip holding
# lumaqi.exe alone. The installer puts the program under Program Files with
# Start-menu and desktop shortcuts and an uninstaller listed in Add/Remove
# Programs.
#
# Signing: given a PKCS#12 file and a file holding its password, both
# packages' lumaqi.exe, the uninstaller and the installer are signed with
# osslsigncode (Authenticode, SHA-256). The password is only ever read from
# its file, by osslsigncode itself.
install(TARGETS lumaqi RUNTIME DESTINATION .)

set(LUMAQI_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file with the code-signing certificate and key; empty: nothing is signed")
set(LUMAQI_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File whose first line is the password of LUMAQI_SIGN_PKCS12")
set(LUMAQI_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 timestamp server for the signatures (optional)")
if(LUMAQI_SIGN_PKCS12)
    foreach(file LUMAQI_SIGN_PKCS12 LUMAQI_SIGN_PASSWORD_FILE)
        if(NOT EXISTS "${${file}}")
            message(FATAL_ERROR "${file} is '${${file}}', which does not exist")
        endif()
    endforeach()
    find_program(LUMAQI_OSSLSIGNCODE osslsigncode REQUIRED)
endif()

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME "Lumaqi")
set(CPACK_PACKAGE_VENDOR "${LUMAQI_PUBLISHER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${LUMAQI_PRODUCT_NAME}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/")
set(LUMAQI_WINDOWS_PACKAGE "lumaqi-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME "${LUMAQI_WINDOWS_PACKAGE}")
# The registry key names of the earlier installers, which an upgrade finds.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Lumaqi")
set(CPACK_STRIP_FILES ON)
# The zip unpacks to lumaqi.exe itself, no folder around it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# What the installer script reads besides CPack's own variables.
set(CPACK_LUMAQI_PRODUCT_NAME "${LUMAQI_PRODUCT_NAME}")
set(CPACK_LUMAQI_SIGN_PKCS12 "${LUMAQI_SIGN_PKCS12}")
set(CPACK_LUMAQI_SIGN_PASSWORD_FILE "${LUMAQI_SIGN_PASSWORD_FILE}")
set(CPACK_LUMAQI_SIGN_TIMESTAMP_URL "${LUMAQI_SIGN_TIMESTAMP_URL}")
set(CPACK_LUMAQI_SIGN_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/SignWindows.cmake")
set(CPACK_LUMAQI_CMAKE "${CMAKE_COMMAND}")
# Read by cpack for each package, after any -D on its command line (from
# cmake/ReproduciblePackage.cmake): it turns the signing settings into the
# installer's signing commands.
set(CPACK_LUMAQI_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackagingWindowsSign.cmake")
# The staged lumaqi.exe, already stripped, is signed before it is packed
# (and before cmake/ReproduciblePackage.cmake sets the staged files' times).
list(PREPEND CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/PackagingWindowsSign.cmake")

list(PREPEND CMAKE_MODULE_PATH "${PROJECT_SOURCE_DIR}/dist/windows")
set(_lumaqi_ico "${PROJECT_SOURCE_DIR}/src/content/pictures/default_icon.ico")
set(CPACK_NSIS_MUI_ICON "${_lumaqi_ico}")
set(CPACK_NSIS_MUI_UNIICON "${_lumaqi_ico}")

# The picture of the first and last pages, made from the icon here; Debian's
# python3-pil belongs to /usr/bin/python3.
set(LUMAQI_ICON_PYTHON "/usr/bin/python3"
    CACHE FILEPATH "Python 3 interpreter with PIL, used to make the installer's picture")
set(_lumaqi_wizard "${PROJECT_BINARY_DIR}/dist/windows/wizard.bmp")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/dist/windows")
execute_process(
    COMMAND "${LUMAQI_ICON_PYTHON}" -I "${PROJECT_SOURCE_DIR}/dist/windows/make_wizard_bitmap.py"
            "${_lumaqi_ico}" "${_lumaqi_wizard}"
    RESULT_VARIABLE _lumaqi_wizard_failed ERROR_VARIABLE _lumaqi_wizard_error)
if(_lumaqi_wizard_failed)
    message(FATAL_ERROR "making the installer's picture failed (install python3-pil or point "
                        "LUMAQI_ICON_PYTHON at a Python that has it):\n${_lumaqi_wizard_error}")
endif()
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP "${_lumaqi_wizard}")
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP "${_lumaqi_wizard}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

include(CPack)
