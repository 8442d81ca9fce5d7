# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# ctest's hooks around a sanitized test run.
#   MODE=clear  empties REPORT_DIR before the tests;
#   MODE=check  prints every report in REPORT_DIR after them and fails when there is one.
if(NOT REPORT_DIR)
    message(FATAL_ERROR "REPORT_DIR is not set")
endif()

if(MODE STREQUAL "clear")
    file(REMOVE_RECURSE "${REPORT_DIR}")
    file(MAKE_DIRECTORY "${REPORT_DIR}")
elseif(MODE STREQUAL "check")
    file(GLOB reports "${REPORT_DIR}/*")
    if(reports)
        list(LENGTH reports count)
        foreach(report IN LISTS reports)
            file(READ "${report}" text)
            message("---- ${report}\n${text}")
        endforeach()
        message(FATAL_ERROR "${count} sanitizer report(s) in ${REPORT_DIR}: the program named in each file name wrote it")
    endif()
    message("No sanitizer reports in ${REPORT_DIR}")
else()
    message(FATAL_ERROR "MODE must be clear or check, not '${MODE}'")
endif()
