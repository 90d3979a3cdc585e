# What `cmake --install` puts on a system: the program, its desktop entry, its
# AppStream metadata and hicolor icons made from the program's own icon.
include(GNUInstallDirs)

set(LUMAQI_APP_ID "com.example.Lumaqi")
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

install(TARGETS lumaqi RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/dist/${LUMAQI_APP_ID}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/dist/${LUMAQI_APP_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN LISTS LUMAQI_ICON_SIZES)
    install(FILES "${_lumaqi_icon_dir}/${size}x${size}/apps/${LUMAQI_APP_ID}.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
