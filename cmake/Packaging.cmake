# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The Debian package: `cpack -G DEB` in a build tree. It holds what `cmake --install` puts in place,
# under /usr. The runtime dependencies come from dpkg-shlibdeps (dpkg-dev), so they name the Qt and
# libcurl packages of the system that built it.
set(QUORVANE_PACKAGE_MAINTAINER "Quorvane panel developers <panel@quorvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# The release history, for the packages' changelog and, through these variables, for the metainfo and
# the manual pages too.
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
quorvane_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md
    SOURCE quorvane-relays MAINTAINER "${QUORVANE_PACKAGE_MAINTAINER}")
if(NOT QUORVANE_RELEASE_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "CHANGELOG.md's newest entry is ${QUORVANE_RELEASE_VERSION}, the project's version "
        "${PROJECT_VERSION}: give ${PROJECT_VERSION} an entry")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane-relays)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
A Qt window that shows the 16 relays of a network relay module as check
boxes and switches them over plain HTTP GET. It comes with relay-module-sim,
a module simulator for trying the panel without the hardware.]=])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icon lives in the hicolor theme, which desktops bring along; without it the icon is not found.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hicolor-icon-theme)

include(CPack)
