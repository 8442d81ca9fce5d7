# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The release history, for the metainfo and the manual pages. The Debian packages are debian/'s
# (dpkg-buildpackage); built for Windows, cpack makes the installer and the zip
# (cmake/WindowsPackaging.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
quorvane_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md)
if(NOT QUORVANE_RELEASE_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "CHANGELOG.md's newest entry is ${QUORVANE_RELEASE_VERSION}, the project's version "
        "${PROJECT_VERSION}: give ${PROJECT_VERSION} an entry")
endif()
if(NOT WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME quorvane-relays)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane panel developers <panel@quorvane.invalid>")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackStrip.cmake)
set(CPACK_QUORVANE_STRIP ${CMAKE_STRIP})
# The binaries' header times are the newest release's date (read by CPackProjectConfig.cmake), so that
# the same source packs into the same bytes whenever and wherever it is built.
execute_process(COMMAND date -u -d "${QUORVANE_RELEASE_DATE}" +%s OUTPUT_VARIABLE CPACK_QUORVANE_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
include(CPack)
