# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Run by cpack once a package's files are staged, before it packs them: strips the programs as
# Debian's dh_strip does, of every symbol and of the sections that only say which compiler made them
# (strip takes the symbols whatever else it is asked to remove). The Windows installer's bin/ holds
# the DLLs and Qt's plugins beside the program: strip also writes SOURCE_DATE_EPOCH into each PE
# file's header, where the linker wrote the time it linked them.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
if(CPACK_GENERATOR STREQUAL "NSIS")
    list(FILTER programs INCLUDE REGEX "/bin/(.+/)?[^/]+\\.(exe|dll)$")
else()
    list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
endif()
if(NOT programs)
    message(FATAL_ERROR "no program staged under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_QUORVANE_STRIP} --remove-section=.comment --remove-section=.note
        ${program} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${CPACK_QUORVANE_STRIP} failed on ${program}")
    endif()
endforeach()
