# Debian's default hardening for what is shipped, the flags that
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12:
# stack protector, fortified libc calls, format checks, full RELRO with
# BIND_NOW. PIE needs nothing here: Debian's compilers make PIE by default.
# The sanitizer and fuzz builds leave it out; their run-time checks replace
# it, and _FORTIFY_SOURCE is a warning (so an error) without optimisation.
if(LUMAQI_SANITIZE OR LUMAQI_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(_lumaqi_hardening_default OFF)
else()
    set(_lumaqi_hardening_default ON)
endif()
option(LUMAQI_HARDENING "Build the program with Debian's hardening flags" ${_lumaqi_hardening_default})

function(lumaqi_harden)
    if(NOT LUMAQI_HARDENING)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE
            -fstack-protector-strong -Wformat -Werror=format-security)
        target_compile_definitions(${target} PRIVATE
            $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
        endif()
    endforeach()
endfunction()
