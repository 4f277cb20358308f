# Cross-compiles for Windows x64 with Debian's mingw-w64 compilers (posix thread model, which Qt needs)
# against the kit that scripts/windows-sdk builds: Qt, QCoro, libsodium, libarchive, zstd, xz and zlib.
# The kit is given as -DSOLVANE_WINDOWS_KIT=<path> or in the environment variable SOLVANE_WINDOWS_KIT;
# scripts/windows-sdk prints its path on the last line of its output.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SOLVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SOLVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOLVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SOLVANE_MINGW_TRIPLE}-windres)

if(NOT SOLVANE_WINDOWS_KIT AND DEFINED ENV{SOLVANE_WINDOWS_KIT})
  set(SOLVANE_WINDOWS_KIT "$ENV{SOLVANE_WINDOWS_KIT}")
endif()
# The kit keeps a copy of this file in share/solvane-windows-kit, which Qt's qt.toolchain.cmake loads.
if(NOT SOLVANE_WINDOWS_KIT AND CMAKE_CURRENT_LIST_DIR MATCHES "/share/solvane-windows-kit$")
  cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _solvane_kit_share)
  cmake_path(GET _solvane_kit_share PARENT_PATH SOLVANE_WINDOWS_KIT)
endif()
if(NOT SOLVANE_WINDOWS_KIT OR NOT IS_DIRECTORY "${SOLVANE_WINDOWS_KIT}")
  message(FATAL_ERROR "No Windows kit at '${SOLVANE_WINDOWS_KIT}'. Run scripts/windows-sdk and pass the path "
                      "it prints last as -DSOLVANE_WINDOWS_KIT=<path> (or in the environment variable).")
endif()
set(SOLVANE_WINDOWS_KIT "${SOLVANE_WINDOWS_KIT}" CACHE PATH "The Windows x64 kit scripts/windows-sdk built")
# try_compile projects read this file again without the cache: hand the kit on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SOLVANE_WINDOWS_KIT)

# Target libraries and packages come only from the kit and the compiler's own sysroot; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${SOLVANE_WINDOWS_KIT}" /usr/${SOLVANE_MINGW_TRIPLE})
list(PREPEND CMAKE_PREFIX_PATH "${SOLVANE_WINDOWS_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${SOLVANE_WINDOWS_KIT}/lib/pkgconfig:/usr/${SOLVANE_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's tools (moc, rcc, qmlcachegen, qsb, ...) are the host's Qt 6.4.2; Debian keeps their CMake packages
# in the multiarch folder.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Cross-built programs (tests, try_run) run under Wine; Debian puts no wine64 on PATH.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# install(RUNTIME_DEPENDENCY_SET) and file(GET_RUNTIME_DEPENDENCIES) read PE imports with mingw's objdump.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${SOLVANE_MINGW_TRIPLE}-objdump)

# Where a cross-built program's DLLs live: the kit's, the compiler's C++ runtime, and winpthread and zlib.
# For WINEPATH and for the DIRECTORIES of a runtime dependency set.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _solvane_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _solvane_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(GET _solvane_libstdcxx PARENT_PATH _solvane_libstdcxx_dir)
cmake_path(GET _solvane_winpthread PARENT_PATH _solvane_winpthread_dir)
cmake_path(NORMAL_PATH _solvane_winpthread_dir)
set(SOLVANE_WINDOWS_RUNTIME_DIRS "${SOLVANE_WINDOWS_KIT}/bin" "${_solvane_libstdcxx_dir}" "${_solvane_winpthread_dir}")
