# Signs one Windows file in place with Authenticode (SHA-256):
#   cmake -DLUMAQI_SIGN_FILE=<file> -DLUMAQI_SIGN_PKCS12=<p12> \
#         -DLUMAQI_SIGN_PASSWORD_FILE=<file> [-DLUMAQI_SIGN_TIMESTAMP_URL=<url>] \
#         -P SignWindows.cmake
# or include()d with those variables set. osslsigncode reads the password
# from its file, so it shows on no command line.
foreach(var LUMAQI_SIGN_FILE LUMAQI_SIGN_PKCS12 LUMAQI_SIGN_PASSWORD_FILE)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "SignWindows.cmake: ${var} is not set")
    endif()
endforeach()
find_program(LUMAQI_OSSLSIGNCODE osslsigncode REQUIRED)

set(_signed "${LUMAQI_SIGN_FILE}.signed")
set(_timestamp)
if(LUMAQI_SIGN_TIMESTAMP_URL)
    set(_timestamp -ts "${LUMAQI_SIGN_TIMESTAMP_URL}")
endif()
file(REMOVE "${_signed}")
execute_process(
    COMMAND "${LUMAQI_OSSLSIGNCODE}" sign
            -pkcs12 "${LUMAQI_SIGN_PKCS12}" -readpass "${LUMAQI_SIGN_PASSWORD_FILE}"
            -h sha256 -n "Lumaqi高效学习法" ${_timestamp}
            -in "${LUMAQI_SIGN_FILE}" -out "${_signed}"
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
    file(REMOVE "${_signed}")
    message(FATAL_ERROR "signing ${LUMAQI_SIGN_FILE} failed (${_result}):\n${_output}")
endif()
file(RENAME "${_signed}" "${LUMAQI_SIGN_FILE}")
message(STATUS "Signed ${LUMAQI_SIGN_FILE}")
