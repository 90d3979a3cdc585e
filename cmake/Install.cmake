# What `cmake --install` puts on a system: the program (built hardened), its
# desktop entry, its AppStream metadata, hicolor icons made from the program's
# own icon, and the manual page, copyright and changelog Debian expects.
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake")

set(LUMAQI_APP_ID "com.example.Lumaqi")

# The release being built. The metainfo's release entry, the Debian changelog
# and the manual page's header state it; tests/packaging checks that the
# changelog and the metainfo agree.
set(LUMAQI_MAINTAINER "Lumaqi <support@example.com>")
set(LUMAQI_DEB_RELEASE 1)
set(LUMAQI_DEB_VERSION "${PROJECT_VERSION}-${LUMAQI_DEB_RELEASE}")
set(LUMAQI_RELEASE_DATE "2026-12-18")
set(LUMAQI_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")
# The release note, in lines that fit a changelog entry.
set(_lumaqi_release_note_lines
    "First release as a Debian package, with a manual page, a hardened build"
    "and the data a software centre shows.")
list(JOIN _lumaqi_release_note_lines " " LUMAQI_RELEASE_NOTE)
list(JOIN _lumaqi_release_note_lines "\n    " LUMAQI_RELEASE_NOTE_CHANGELOG)
set(LUMAQI_ICON_SIZES 16 32 48 128)

# Debian's python3-pil belongs to /usr/bin/python3; an interpreter found first
# on PATH (a virtualenv, pyenv) usually lacks it.
set(LUMAQI_ICON_PYTHON "/usr/bin/python3"
    CACHE FILEPATH "Python 3 interpreter with PIL, used to make the PNG icons")
execute_process(COMMAND "${LUMAQI_ICON_PYTHON}" -I -c "import PIL.Image"
    RESULT_VARIABLE _lumaqi_pil_missing OUTPUT_QUIET ERROR_QUIET)
if(_lumaqi_pil_missing)
    message(FATAL_ERROR "LUMAQI_ICON_PYTHON='${LUMAQI_ICON_PYTHON}' cannot import PIL; "
                        "install python3-pil or point LUMAQI_ICON_PYTHON at a Python that has it")
endif()

set(_lumaqi_ico "${PROJECT_SOURCE_DIR}/src/content/pictures/default_icon.ico")
set(_lumaqi_icon_dir "${PROJECT_BINARY_DIR}/dist/icons")
set(_lumaqi_icons "")
foreach(size IN LISTS LUMAQI_ICON_SIZES)
    list(APPEND _lumaqi_icons "${_lumaqi_icon_dir}/${size}x${size}/apps/${LUMAQI_APP_ID}.png")
endforeach()

add_custom_command(OUTPUT ${_lumaqi_icons}
    COMMAND "${LUMAQI_ICON_PYTHON}" -I "${PROJECT_SOURCE_DIR}/dist/make_icons.py"
            "${_lumaqi_ico}" "${_lumaqi_icon_dir}" "${LUMAQI_APP_ID}" ${LUMAQI_ICON_SIZES}
    DEPENDS "${_lumaqi_ico}" "${PROJECT_SOURCE_DIR}/dist/make_icons.py"
    COMMENT "Making the hicolor icons from default_icon.ico"
    VERBATIM)
add_custom_target(lumaqi_icons ALL DEPENDS ${_lumaqi_icons})

get_property(_lumaqi_rooms GLOBAL PROPERTY LUMAQI_ROOM_LIBRARIES)
lumaqi_harden(${_lumaqi_rooms} lumaqi)
# The program needs only system libraries, so the installed binary needs no
# RUNPATH; Qt's default one ($ORIGIN:$ORIGIN/../lib) would let a library placed
# beside it be loaded first.
set_target_properties(lumaqi PROPERTIES INSTALL_RPATH "")

set(_lumaqi_dist "${PROJECT_BINARY_DIR}/dist")
configure_file("${PROJECT_SOURCE_DIR}/dist/${LUMAQI_APP_ID}.metainfo.xml.in"
    "${_lumaqi_dist}/${LUMAQI_APP_ID}.metainfo.xml" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/dist/changelog.Debian.in" "${_lumaqi_dist}/changelog.Debian" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/dist/lumaqi.1" "${_lumaqi_dist}/lumaqi.1" @ONLY)

# Debian wants the manual page and the changelog compressed with gzip -9n: no
# name or time stamp in the header, so the same input gives the same bytes.
find_program(LUMAQI_GZIP gzip)
if(NOT LUMAQI_GZIP)
    message(FATAL_ERROR "gzip is needed to compress the manual page and the changelog")
endif()
set(_lumaqi_compressed "")
foreach(name lumaqi.1 changelog.Debian)
    set(input "${_lumaqi_dist}/${name}")
    set(output "${_lumaqi_dist}/compressed/${name}.gz")
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_lumaqi_dist}/compressed"
        COMMAND "${CMAKE_COMMAND}" -E copy "${input}" "${_lumaqi_dist}/compressed/${name}"
        COMMAND "${LUMAQI_GZIP}" -9nf "${_lumaqi_dist}/compressed/${name}"
        DEPENDS "${input}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    list(APPEND _lumaqi_compressed "${output}")
endforeach()
add_custom_target(lumaqi_docs ALL DEPENDS ${_lumaqi_compressed})

install(TARGETS lumaqi RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/dist/${LUMAQI_APP_ID}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_lumaqi_dist}/${LUMAQI_APP_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${_lumaqi_dist}/compressed/lumaqi.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/dist/copyright" "${_lumaqi_dist}/compressed/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/dist/lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME lumaqi)
foreach(size IN LISTS LUMAQI_ICON_SIZES)
    install(FILES "${_lumaqi_icon_dir}/${size}x${size}/apps/${LUMAQI_APP_ID}.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
