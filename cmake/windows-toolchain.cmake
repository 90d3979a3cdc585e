# The Windows build: Debian's MinGW-w64 against the static Qt and TurboJPEG
# that scripts/build-windows-deps builds. The script names the prefix (its
# cache root, then a folder named after what goes into the toolchain), so a
# changed recipe never meets an old toolchain.
execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-deps" --prefix
    OUTPUT_VARIABLE LUMAQI_WINDOWS_DEPS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS "${LUMAQI_WINDOWS_DEPS_PREFIX}/complete")
    message(FATAL_ERROR "The Windows toolchain is not built yet (looked in "
                        "${LUMAQI_WINDOWS_DEPS_PREFIX}); run scripts/build-windows-deps first.")
endif()
include("${LUMAQI_WINDOWS_DEPS_PREFIX}/qt/lib/cmake/Qt6/qt.toolchain.cmake")

# Linked as the static Qt is built: every function and datum in a section of
# its own, and what nothing reaches dropped at the link. Most of Qt's code is
# never called by a program this small. The linker is LLVM's (lld-driver.gcc: the
# driver's -fuse-ld=lld looks for a target-named ld.lld that Debian does not
# ship), which drops an unreached COMDAT function together with its unwind
# data (GNU ld keeps every .pdata and .xdata, and so every function);
# -Brepro: no time stamp and no random build id in the file.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-specs=${CMAKE_CURRENT_LIST_DIR}/lld-driver.gcc -Wl,--gc-sections -Wl,--Xlink=-Brepro")
