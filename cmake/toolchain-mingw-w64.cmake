# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers. The posix-thread variants are
# named outright: their libstdc++ has std::thread and std::mutex, and no update-alternatives choice
# of the machine changes which one is used.
#
# The Windows libraries (Qt, ICU, libcurl, brotli, zstd) come from the prefix scripts/windows-deps
# makes, passed in QUORVANE_WINDOWS_PREFIX (cache or environment); zlib comes from Debian's
# libz-mingw-w64-dev. scripts/windows-deps builds those libraries with this same file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quorvane_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quorvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quorvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quorvane_mingw}-windres)
set(CMAKE_AR ${quorvane_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${quorvane_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT QUORVANE_WINDOWS_PREFIX AND DEFINED ENV{QUORVANE_WINDOWS_PREFIX})
    set(QUORVANE_WINDOWS_PREFIX "$ENV{QUORVANE_WINDOWS_PREFIX}")
endif()
# try_compile projects get the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_WINDOWS_PREFIX QUORVANE_WINDOWS_DEPENDENCIES)

set(CMAKE_FIND_ROOT_PATH /usr/${quorvane_mingw})
if(QUORVANE_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${QUORVANE_WINDOWS_PREFIX}")
elseif(NOT QUORVANE_WINDOWS_DEPENDENCIES)
    # Only scripts/windows-deps, building the libraries themselves, goes without.
    message(FATAL_ERROR "QUORVANE_WINDOWS_PREFIX names no prefix of Windows libraries; configure with "
        "QUORVANE_WINDOWS_PREFIX=$(scripts/windows-deps) cmake --preset windows")
endif()
# Programs run on this machine; libraries, headers and packages are the Windows ones only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks in the Windows prefixes alone.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVANE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${quorvane_mingw}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
