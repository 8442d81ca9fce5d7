# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The hardening Debian gives its packages (dpkg-buildflags with hardening=+all), for every target of
# the build: the programs, and the tests and benchmarks beside them, so that a benchmark's ratio
# compares code built alike. The panel parses what the network sends and the simulator serves it.
option(QUORVANE_HARDENING "Build with the hardening flags of Debian's packages" OFF)
if(QUORVANE_HARDENING AND WIN32)
    # What of it a PE binary has: the stack protector (which links libssp, hence on the link line
    # too), fortified calls, and the header flags for ASLR with 64-bit entropy and for DEP.
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    add_compile_definitions(_FORTIFY_SOURCE=2)
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
elseif(QUORVANE_HARDENING)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
    # Control-flow protection is an x86 instruction set extension; dpkg-buildflags asks for it there.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
        add_compile_options(-fcf-protection)
    endif()
    # Fortification needs optimised code, which every preset that hardens builds.
    add_compile_definitions(_FORTIFY_SOURCE=2)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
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
