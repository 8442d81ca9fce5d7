# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Read by cpack before it makes the packages. Each Debian package's synopsis is the first line of its
# own description; with a package-wide summary (CMake takes the project's description for one) the
# DEB generator would put that line before every package's description.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
# File times in the packages: the newest release's date, unless the one who builds them sets
# SOURCE_DATE_EPOCH, as reproducible builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUORVANE_SOURCE_DATE_EPOCH})
endif()
