# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The documents installed beside the programs: manual pages, and files kept compressed as Debian has
# them.
find_program(QUORVANE_GZIP gzip REQUIRED)

# quorvane_gzip(<target> <file>...): makes <file>.gz beside each file, in the default build. -9n is
# what Debian asks for: best compression and neither name nor time stamp, so the same text always
# gives the same bytes.
function(quorvane_gzip target)
    set(compressed "")
    foreach(file IN LISTS ARGN)
        add_custom_command(OUTPUT ${file}.gz
            COMMAND ${QUORVANE_GZIP} -9n --force --keep ${file}
            DEPENDS ${file}
            VERBATIM)
        list(APPEND compressed ${file}.gz)
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${compressed})
endfunction()

# quorvane_add_manual(<page.N.in> COMPONENT <component>): the manual page with this build's version,
# release date and defaults filled in, installed gzipped into share/man/manN.
function(quorvane_add_manual source)
    cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
    get_filename_component(page ${source} NAME_WLE)
    string(REGEX MATCH "[1-9]$" section ${page})
    configure_file(${source} ${page} @ONLY)
    quorvane_gzip(manual-${page} ${CMAKE_CURRENT_BINARY_DIR}/${page})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
endfunction()
