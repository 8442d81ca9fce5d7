# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Run by cpack once the installer's files are staged and stripped (cmake/CPackStrip.cmake), before
# NSIS packs them: writes the zip of those very files beside the installer, under one top directory
# CPACK_QUORVANE_ZIP_NAME/. CPack's own ZIP generator stores the files in the order the file system
# lists them, with their times and modes; write-zip.py stores them in name order with the release's
# time (SOURCE_DATE_EPOCH), so that the same files give the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "NSIS")
    return()
endif()
execute_process(COMMAND ${CPACK_QUORVANE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/write-zip.py
    "${CPACK_PACKAGE_DIRECTORY}/${CPACK_QUORVANE_ZIP_NAME}.zip" ${CPACK_QUORVANE_ZIP_NAME}
    "${CPACK_TEMPORARY_DIRECTORY}" "$ENV{SOURCE_DATE_EPOCH}"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "write-zip.py could not write ${CPACK_QUORVANE_ZIP_NAME}.zip")
endif()
