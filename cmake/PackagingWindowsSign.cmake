# Run by cpack twice: as the project's config file for each package (then it
# gives the NSIS script its signing commands) and as a pre-build script once
# the files are staged (then it signs the staged lumaqi.exe). Without a
# certificate both do nothing.
if(NOT CPACK_LUMAQI_SIGN_PKCS12)
    # As a pre-build script it leaves the installer's commands as they are.
    if(NOT DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
        set(CPACK_LUMAQI_NSIS_SIGN "")
    endif()
    return()
endif()

if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
    set(LUMAQI_SIGN_PKCS12 "${CPACK_LUMAQI_SIGN_PKCS12}")
    set(LUMAQI_SIGN_PASSWORD_FILE "${CPACK_LUMAQI_SIGN_PASSWORD_FILE}")
    set(LUMAQI_SIGN_TIMESTAMP_URL "${CPACK_LUMAQI_SIGN_TIMESTAMP_URL}")
    file(GLOB_RECURSE _programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
    foreach(LUMAQI_SIGN_FILE IN LISTS _programs)
        include("${CPACK_LUMAQI_SIGN_SCRIPT}")
    endforeach()
    return()
endif()

# makensis runs each command with %1 standing for the file it has just
# written, and fails when the command does not return 0.
set(_command "\"${CPACK_LUMAQI_CMAKE}\" -DLUMAQI_SIGN_FILE=\"%1\"")
string(APPEND _command " -DLUMAQI_SIGN_PKCS12=\"${CPACK_LUMAQI_SIGN_PKCS12}\"")
string(APPEND _command " -DLUMAQI_SIGN_PASSWORD_FILE=\"${CPACK_LUMAQI_SIGN_PASSWORD_FILE}\"")
if(CPACK_LUMAQI_SIGN_TIMESTAMP_URL)
    string(APPEND _command " -DLUMAQI_SIGN_TIMESTAMP_URL=\"${CPACK_LUMAQI_SIGN_TIMESTAMP_URL}\"")
endif()
string(APPEND _command " -P \"${CPACK_LUMAQI_SIGN_SCRIPT}\"")
set(CPACK_LUMAQI_NSIS_SIGN "!finalize '${_command}' = 0\n!uninstfinalize '${_command}' = 0")
