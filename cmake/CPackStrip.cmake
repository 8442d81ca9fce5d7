# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Run by cpack once the Windows installer's files are staged, before it packs them: strips the
# program, the DLLs and Qt's plugins in bin/ of every symbol and of the sections that only say which
# compiler made them. strip also writes SOURCE_DATE_EPOCH into each PE file's header, where the linker
# wrote the time it linked them.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/(.+/)?[^/]+\\.(exe|dll)$")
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
