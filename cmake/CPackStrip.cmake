# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Run by cpack once a package's files are staged, before it packs them: strips the programs as
# Debian's dh_strip does, of every symbol and of the sections that only say which compiler made them
# (strip takes the symbols whatever else it is asked to remove).
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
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
