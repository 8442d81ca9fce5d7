# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The Debian packages: `cpack -G DEB` in a build tree makes one per install component, quorvane-relays
# from the panel component and quorvane-relays-sim from the sim component. They hold what
# `cmake --install` puts in place, under /usr. The runtime dependencies come from dpkg-shlibdeps
# (dpkg-dev), so they name the Qt, libcurl and cpp-httplib packages of the system that built them.
# Built for Windows, cpack makes the installer and the zip instead (cmake/WindowsPackaging.cmake).
set(QUORVANE_PACKAGE_MAINTAINER "Quorvane panel developers <panel@quorvane.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
# The one source both packages are built from, as the changelog and the copyright file name it.
set(source_package quorvane-relays)

# The release history, for the packages' changelog and, through these variables, for the metainfo and
# the manual pages too.
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
quorvane_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md
    SOURCE ${source_package} MAINTAINER "${QUORVANE_PACKAGE_MAINTAINER}")
if(NOT QUORVANE_RELEASE_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "CHANGELOG.md's newest entry is ${QUORVANE_RELEASE_VERSION}, the project's version "
        "${PROJECT_VERSION}: give ${PROJECT_VERSION} an entry")
endif()

set(CPACK_PACKAGE_NAME ${source_package})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackStrip.cmake)
set(CPACK_QUORVANE_STRIP ${CMAKE_STRIP})
# The packages' file times are the newest release's date (read by CPackProjectConfig.cmake), so that
# the same source packs into the same bytes whenever and wherever it is built.
execute_process(COMMAND date -u -d "${QUORVANE_RELEASE_DATE}" +%s OUTPUT_VARIABLE CPACK_QUORVANE_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)

# The copyright file, in Debian's machine-readable format, with the licence text of LICENSE, where
# Debian's name for it is Expat. The Windows release ships it among its licences.
set(package_documents ${PROJECT_BINARY_DIR}/package-documents)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([0-9, -]+) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEARS HOLDER\" line followed by the licence's terms")
endif()
set(copyright_years "${CMAKE_MATCH_1}")
set(copyright_holder "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
# The table of encoding labels the panel is built with is the Encoding Standard's, as Debian's
# python3-webencodings ships it, under that package's licence.
set(label_table device/encoding_label_table.inc)
file(STRINGS ${PROJECT_SOURCE_DIR}/${label_table} label_table_copyright REGEX "SPDX-FileCopyrightText: " LIMIT_COUNT 1)
string(REGEX REPLACE ".*SPDX-FileCopyrightText: " "" label_table_copyright "${label_table_copyright}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSES/BSD-3-Clause.txt label_table_license)
string(STRIP "${label_table_license}" label_table_license)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" label_table_license "${label_table_license}")
string(REPLACE "\n" "\n " label_table_license " ${label_table_license}")
file(CONFIGURE OUTPUT ${package_documents}/copyright @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @source_package@
Upstream-Contact: @copyright_holder@

Files: *
Copyright: @copyright_years@ @copyright_holder@
License: Expat
@license_terms@

Files: @label_table@
Copyright: @label_table_copyright@
License: BSD-3-Clause
@label_table_license@
]=])

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL panel sim)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${source_package})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each description's first line is the package's synopsis.
set(CPACK_DEBIAN_PANEL_PACKAGE_NAME quorvane-relays)
set(CPACK_DEBIAN_PANEL_DESCRIPTION [=[
Desktop control panel for a 16-relay network module
A Qt window that shows the 16 relays of a network relay module as check
boxes and switches them over plain HTTP GET: Refresh reads every relay's
name and state, and ticking or clearing a box switches that relay. The
module's address, port and password are typed into the window; nothing is
saved.

The module simulator relay-module-sim, for trying the panel without the
hardware, is in the package quorvane-relays-sim.]=])
# Qt loads its platform plugins at run time, so shlibdeps cannot see them: without qt6-qpa-plugins Qt
# has no platform at all and the program aborts at start. The Wayland plugin is for Wayland desktops,
# which can show the window through XWayland without it; the icon lives in the hicolor theme, which
# desktops bring along.
set(CPACK_DEBIAN_PANEL_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PANEL_PACKAGE_RECOMMENDS "qt6-wayland, hicolor-icon-theme")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME quorvane-relays-sim)
set(CPACK_DEBIAN_SIM_DESCRIPTION [=[
Simulator of the 16-relay network module for quorvane-relays
relay-module-sim answers HTTP requests on 127.0.0.1 the way the 16-relay
network module does: it serves the module's state document, switches the
relays a request names and checks the password. It can serve the document
in another character set and misbehave on purpose (delays, fixed status
codes or bodies, connections held open or closed), for trying and testing
the quorvane-relays panel without the hardware.]=])

# Both packages come from one source, so each has the same copyright file and changelog in its
# /usr/share/doc/<package>, as Debian requires of every package. Only cpack's component install takes
# them: dpkg-buildpackage installs debian/'s own.
file(CONFIGURE OUTPUT ${package_documents}/changelog @ONLY CONTENT "@QUORVANE_DEBIAN_CHANGELOG@")
quorvane_gzip(package-changelog ${package_documents}/changelog)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} component_variable)
    install(FILES ${package_documents}/copyright ${package_documents}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${component_variable}_PACKAGE_NAME}
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
