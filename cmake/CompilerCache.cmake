# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The day-to-day and test builds compile through ccache, so that a build of sources compiled before,
# in any checkout of the tree, takes its objects from the cache: most of a test run's time on a small
# machine is otherwise the same compiling again. Paths below the source directory are hashed relative
# to it and the build directory not at all, so that two clones share the cache; the debug info of an
# object from the cache then names the directory it was first compiled in. The release builds do
# without it: what is shipped is compiled afresh.
option(QUORVANE_COMPILER_CACHE "Compile through ccache" OFF)
if(QUORVANE_COMPILER_CACHE)
    find_program(QUORVANE_CCACHE ccache REQUIRED)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${QUORVANE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
endif()
