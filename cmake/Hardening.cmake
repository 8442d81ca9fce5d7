# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The hardening Debian gives its packages, for every target of the build: the programs, and the tests
# and benchmarks beside them, so that a benchmark's ratio compares code built alike. The panel parses
# what the network sends and the simulator serves it. The packages themselves are debian/'s, built by
# dpkg-buildpackage with the same flags.
option(QUORVANE_HARDENING "Build with the hardening flags of Debian's packages" OFF)
if(QUORVANE_HARDENING AND WIN32)
    # What of it a PE binary has: the stack protector (which links libssp, hence on the link line
    # too), fortified calls, and the header flags for ASLR with 64-bit entropy and for DEP.
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    add_compile_definitions(_FORTIFY_SOURCE=2)
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
elseif(QUORVANE_HARDENING)
    # dpkg-buildflags' flags under hardening=+all, less those it gives with hardening=-all: the
    # hardening alone, without its optimisation and debug flags, which the build type chooses. PIE is
    # the compiler's default on Debian, so it adds nothing for it.
    find_program(QUORVANE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
    foreach(variable CPPFLAGS CXXFLAGS LDFLAGS)
        foreach(setting with=+all without=-all)
            string(REPLACE "=" ";" setting ${setting})
            list(GET setting 0 name)
            list(GET setting 1 value)
            execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${value}
                ${QUORVANE_DPKG_BUILDFLAGS} --get ${variable}
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(${name} UNIX_COMMAND "${flags}")
        endforeach()
        list(REMOVE_ITEM with ${without})
        set(hardening_${variable} ${with})
    endforeach()
    string(JOIN " " shown ${hardening_CPPFLAGS} ${hardening_CXXFLAGS} ${hardening_LDFLAGS})
    message(STATUS "Hardening from dpkg-buildflags: ${shown}")
    add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
    add_link_options(${hardening_LDFLAGS})
endif()

# No path of the machine that built them in the binaries, so that one source built in two places
# gives the same bytes.
option(QUORVANE_REPRODUCIBLE "Map the source and build directories out of the binaries" OFF)
if(QUORVANE_REPRODUCIBLE)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
    if(WIN32)
        # Nor the time of the link, which mingw-w64's ld writes into a PE file's header otherwise.
        add_link_options(-Wl,--no-insert-timestamp)
    endif()
endif()
