# Builds that anyone can repeat bit for bit: the same commit gives the same
# .deb, lumaqi.exe, zip and installer on any machine, in any folder, at any
# time, whatever the umask, locale, time zone and number of jobs.
# scripts/check-rebuild shows it; the package and windows workflows run it.

# One time for every date a build writes: SOURCE_DATE_EPOCH when it is set,
# otherwise the time of the commit being built.
set(LUMAQI_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(LUMAQI_SOURCE_DATE_EPOCH STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only this project's own repository, not one it happens to lie in.
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE _lumaqi_git_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" _lumaqi_source_real)
        if(_lumaqi_git_top AND EXISTS "${_lumaqi_git_top}")
            file(REAL_PATH "${_lumaqi_git_top}" _lumaqi_git_top)
        endif()
        if(_lumaqi_git_top STREQUAL _lumaqi_source_real)
            execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE LUMAQI_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
        endif()
    endif()
    if(LUMAQI_SOURCE_DATE_EPOCH STREQUAL "")
        file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" LUMAQI_SOURCE_DATE_EPOCH "%s" UTC)
        message(WARNING "Neither SOURCE_DATE_EPOCH nor a git checkout: the packages carry the "
                        "time of CMakeLists.txt (${LUMAQI_SOURCE_DATE_EPOCH}); set "
                        "SOURCE_DATE_EPOCH for a build that others can repeat")
    endif()
endif()
if(NOT LUMAQI_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, got '${LUMAQI_SOURCE_DATE_EPOCH}'")
endif()
message(STATUS "Dates in the build: SOURCE_DATE_EPOCH=${LUMAQI_SOURCE_DATE_EPOCH}")
# For what runs while configuring (the installer's picture, the icons).
set(ENV{SOURCE_DATE_EPOCH} "${LUMAQI_SOURCE_DATE_EPOCH}")

# GNU ld for Windows writes the time of the link into the PE header and the
# export directory unless SOURCE_DATE_EPOCH says otherwise; the build's own
# environment is whatever the person's shell had, so the link gets it here.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env
    "SOURCE_DATE_EPOCH=${LUMAQI_SOURCE_DATE_EPOCH}" ${CMAKE_CXX_LINKER_LAUNCHER})

# No folder of this machine in what the compiler writes: file names in the
# debug information (and so in the build ID that is computed over it) and in
# __FILE__ are relative to the source folder, or start with "build/" for
# generated files. The build folder comes last: GCC tries the last map first,
# and the build folder usually lies inside the source folder.
add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/>")

# cpack: the same time for the packages' entries and everything it runs
# (strip, makensis), the time zone fixed for the zip's local times, the
# package's folders not after the umask, the installer and uninstaller put
# into the form a signature leaves intact, and SHA256SUMS beside the
# packages (cmake/ReproduciblePackage.cmake).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_LUMAQI_SOURCE_DATE_EPOCH "${LUMAQI_SOURCE_DATE_EPOCH}")
set(CPACK_LUMAQI_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_LUMAQI_NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/reproducible_package.py")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/ReproduciblePackage.cmake")
list(APPEND CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/ReproduciblePackage.cmake")
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/ReproduciblePackage.cmake")

# The rebuild check, a test of the preset named here (the package and windows
# presets name themselves): after the first build is packaged, a second
# clone is built and packaged and both are compared.
set(LUMAQI_REBUILD_PRESET "" CACHE STRING
    "Preset whose packages the rebuild test builds again and compares (package, windows)")
if(LUMAQI_REBUILD_PRESET)
    enable_testing()
    add_test(NAME rebuild.${LUMAQI_REBUILD_PRESET}
        COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/check-rebuild"
                "${LUMAQI_REBUILD_PRESET}" "${PROJECT_BINARY_DIR}")
    set_tests_properties(rebuild.${LUMAQI_REBUILD_PRESET} PROPERTIES
        LABELS rebuild TIMEOUT 3600)
endif()
