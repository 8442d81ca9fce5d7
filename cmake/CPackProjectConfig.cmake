# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Read by cpack before it makes the Windows installer and zip. The time strip writes into the
# binaries' headers: the newest release's date, unless the one who builds them sets SOURCE_DATE_EPOCH,
# as reproducible builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUORVANE_SOURCE_DATE_EPOCH})
endif()
