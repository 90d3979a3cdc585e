# Run by cpack (cmake/reproducible.cmake sets it up) three times for each
# package: as the project's config file before anything is staged, as a
# pre-build script once the files are staged (then
# CPACK_TEMPORARY_INSTALL_DIRECTORY is set) and as a post-build script once
# the package is made (then CPACK_PACKAGE_FILES is set as well).
if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY AND NOT DEFINED CPACK_PACKAGE_FILES)
    # The folders an install makes take their mode from the umask, whatever
    # CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS says.
    file(GLOB_RECURSE _entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    foreach(_entry IN LISTS _entries)
        if(IS_DIRECTORY "${_entry}" AND NOT IS_SYMLINK "${_entry}")
            file(CHMOD "${_entry}" DIRECTORY_PERMISSIONS
                OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
    # makensis keeps each packed file's time (the installer gives it back),
    # the pictures of the first and last pages included.
    if(CPACK_GENERATOR STREQUAL "NSIS")
        file(GLOB_RECURSE _files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
        execute_process(COMMAND "${CPACK_LUMAQI_PYTHON}" -I "${CPACK_LUMAQI_NORMALIZE}" touch
                "${CPACK_LUMAQI_SOURCE_DATE_EPOCH}" ${_files}
                ${CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP} ${CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP}
            RESULT_VARIABLE _failed)
        if(_failed)
            message(FATAL_ERROR "setting the times of the installer's files failed")
        endif()
    endif()
    return()
endif()
if(DEFINED CPACK_PACKAGE_FILES)
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        # A .deb's ar headers carry the modes of cpack's temporary files,
        # which follow the umask.
        if(package MATCHES "\\.deb$")
            execute_process(COMMAND "${CPACK_LUMAQI_PYTHON}" -I "${CPACK_LUMAQI_NORMALIZE}" deb "${package}"
                RESULT_VARIABLE _failed)
            if(_failed)
                message(FATAL_ERROR "normalizing ${package} failed")
            endif()
        endif()
    endforeach()
    # SHA256SUMS beside the packages, one line for each, in the form
    # `sha256sum -c` reads; each generator's run updates its own lines.
    set(_sums "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
    set(_lines "")
    if(EXISTS "${_sums}")
        file(STRINGS "${_sums}" _lines)
    endif()
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        get_filename_component(_name "${package}" NAME)
        file(SHA256 "${package}" _hash)
        list(FILTER _lines EXCLUDE REGEX "^[0-9a-f]+  ${_name}$")
        list(APPEND _lines "${_hash}  ${_name}")
    endforeach()
    list(SORT _lines)
    list(JOIN _lines "\n" _text)
    file(WRITE "${_sums}" "${_text}\n")
    return()
endif()

# strip and makensis run from here, and libarchive writes the zip's entry
# times as local times.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_LUMAQI_SOURCE_DATE_EPOCH}")
set(ENV{TZ} "UTC")

# The packaging's own config file (the signing), then what the installer's
# script runs on the files makensis writes: the installer and the uninstaller
# padded to 8 bytes with their PE checksum set, the form that a signature
# extends and `osslsigncode remove-signature` gives back, and the
# uninstaller, as the installer will write it, kept beside the installer's
# script for the rebuild check.
if(CPACK_LUMAQI_PROJECT_CONFIG_FILE)
    include("${CPACK_LUMAQI_PROJECT_CONFIG_FILE}")
endif()
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(_normalize "'\"${CPACK_LUMAQI_PYTHON}\" -I \"${CPACK_LUMAQI_NORMALIZE}\" pe \"%1\"' = 0")
    set(_keep "'\"${CPACK_LUMAQI_CMAKE}\" -E copy \"%1\" \"\${__FILEDIR__}/uninstall.exe\"' = 0")
    set(_unsigned "")
    if(CPACK_LUMAQI_SIGN_PKCS12)
        # What was signed, for checking that a signature is all that the
        # signing added.
        string(CONCAT _unsigned
            "!finalize '\"${CPACK_LUMAQI_CMAKE}\" -E copy \"%1\" \"\${__FILEDIR__}/unsigned/installer.exe\"' = 0\n"
            "!uninstfinalize '\"${CPACK_LUMAQI_CMAKE}\" -E copy \"%1\" \"\${__FILEDIR__}/unsigned/uninstall.exe\"' = 0\n")
    endif()
    set(CPACK_LUMAQI_NSIS_SIGN
        "!finalize ${_normalize}\n!uninstfinalize ${_normalize}\n${_unsigned}${CPACK_LUMAQI_NSIS_SIGN}\n!uninstfinalize ${_keep}")
endif()
