# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# CHANGELOG.md is the one account of the releases; the installed files that list them are made from it.
# Its shape: "## VERSION (YYYY-MM-DD)" headings, newest first, each followed by "- " items whose further
# lines are indented by two spaces. What comes before the first heading (title, comments) is not read.

# quorvane_read_changelog(<file> SOURCE <package> MAINTAINER <"Name <address>">) sets in the caller:
#   QUORVANE_RELEASE_VERSION, QUORVANE_RELEASE_DATE  the newest entry's version and date
#   QUORVANE_APPSTREAM_RELEASES  a <release> element for each entry, for the metainfo's <releases>
#   QUORVANE_DEBIAN_CHANGELOG    the entries as the Debian changelog of source package <package>
function(quorvane_read_changelog file)
    cmake_parse_arguments(ARG "" "SOURCE;MAINTAINER" "" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    # The text is walked as a CMake list of lines, which would split at ';', join lines at '\' and keep
    # unbalanced brackets together: those characters are hidden meanwhile. Backticks are only markup.
    string(REPLACE "\\" "@backslash@" text "${text}")
    string(REPLACE ";" "@semicolon@" text "${text}")
    string(REPLACE "[" "@open@" text "${text}")
    string(REPLACE "]" "@close@" text "${text}")
    string(REPLACE "`" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    set(version "")
    set(item "")
    set(debian_items "")
    set(appstream_items "")
    set(debian "")
    set(appstream "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
            if(NOT version STREQUAL "")
                _quorvane_changelog_entry_end()
                if(NOT CMAKE_MATCH_1 VERSION_LESS version)
                    message(FATAL_ERROR "${file}: ${CMAKE_MATCH_1} comes after ${version}; newest first")
                endif()
            else()
                set(newest_version ${CMAKE_MATCH_1})
                set(newest_date ${CMAKE_MATCH_2})
            endif()
            set(version ${CMAKE_MATCH_1})
            set(date ${CMAKE_MATCH_2})
        elseif(version STREQUAL "" OR line STREQUAL "")
            continue()
        elseif(line MATCHES "^- (.+)$")
            _quorvane_changelog_item_end()
            set(item "${CMAKE_MATCH_1}")
        elseif(NOT item STREQUAL "" AND line MATCHES "^  ([^ ].*)$")
            string(APPEND item "\n${CMAKE_MATCH_1}")
        else()
            message(FATAL_ERROR "${file}: not an entry's heading, item or item's next line: ${line}")
        endif()
    endforeach()
    if(version STREQUAL "")
        message(FATAL_ERROR "${file} has no \"## VERSION (YYYY-MM-DD)\" entry")
    endif()
    _quorvane_changelog_entry_end()

    foreach(output debian appstream)
        string(REPLACE "@backslash@" "\\" ${output} "${${output}}")
        string(REPLACE "@semicolon@" ";" ${output} "${${output}}")
        string(REPLACE "@open@" "[" ${output} "${${output}}")
        string(REPLACE "@close@" "]" ${output} "${${output}}")
    endforeach()
    set(QUORVANE_RELEASE_VERSION ${newest_version} PARENT_SCOPE)
    set(QUORVANE_RELEASE_DATE ${newest_date} PARENT_SCOPE)
    set(QUORVANE_APPSTREAM_RELEASES "${appstream}" PARENT_SCOPE)
    set(QUORVANE_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
endfunction()

# Adds the item being read to the entry's items in both forms.
macro(_quorvane_changelog_item_end)
    if(NOT item STREQUAL "")
        string(REPLACE "\n" "\n    " debian_item "${item}")
        string(APPEND debian_items "  * ${debian_item}\n")
        string(REPLACE "\n" " " appstream_item "${item}")
        string(REPLACE "&" "&amp;" appstream_item "${appstream_item}")
        string(REPLACE "<" "&lt;" appstream_item "${appstream_item}")
        string(REPLACE ">" "&gt;" appstream_item "${appstream_item}")
        string(APPEND appstream_items "          <li>${appstream_item}</li>\n")
        set(item "")
    endif()
endmacro()

# Appends the entry being read to both outputs.
macro(_quorvane_changelog_entry_end)
    _quorvane_changelog_item_end()
    if(debian_items STREQUAL "")
        message(FATAL_ERROR "${file}: the entry for ${version} lists no change")
    endif()
    # Debian changelogs date their entries the way mail does (RFC 5322), weekday included.
    execute_process(COMMAND date --utc --rfc-email --date=${date}
        OUTPUT_VARIABLE mail_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${file}: ${date}, the date of ${version}, is not a date")
    endif()
    if(NOT debian STREQUAL "")
        string(APPEND debian "\n")
    endif()
    string(APPEND debian "${ARG_SOURCE} (${version}) unstable; urgency=medium\n\n${debian_items}\n"
        " -- ${ARG_MAINTAINER}  ${mail_date}\n")
    string(APPEND appstream "    <release version=\"${version}\" date=\"${date}\">\n"
        "      <description>\n        <ul>\n${appstream_items}        </ul>\n      </description>\n"
        "    </release>\n")
    set(debian_items "")
    set(appstream_items "")
endmacro()
