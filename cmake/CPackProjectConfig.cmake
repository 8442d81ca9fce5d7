# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Read by cpack before it makes the packages. Each Debian package's synopsis is the first line of its
# own description; with a package-wide summary (CMake takes the project's description for one) the
# DEB generator would put that line before every package's description.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
