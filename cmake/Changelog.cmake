# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# CHANGELOG.md is the one account of the releases; the installed files that list them are made from it.
# Its shape: "## VERSION (YYYY-MM-DD)" headings, newest first, each followed by "- " items whose further
# lines are indented by two spaces. What comes before the first heading (title, comments) is not read.

# debian/changelog is its copy for dpkg, which tst_debian_source keeps word for word the same.

# quorvane_read_changelog(<file>) sets in the caller:
#   QUORVANE_RELEASE_VERSION, QUORVANE_RELEASE_DATE  the newest entry's version and date
#   QUORVANE_APPSTREAM_RELEASES  a <release> element for each entry, for the metainfo's <releases>
function(quorvane_read_changelog file)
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
    set(appstream_items "")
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

    string(REPLACE "@backslash@" "\\" appstream "${appstream}")
    string(REPLACE "@semicolon@" ";" appstream "${appstream}")
    string(REPLACE "@open@" "[" appstream "${appstream}")
    string(REPLACE "@close@" "]" appstream "${appstream}")
    set(QUORVANE_RELEASE_VERSION ${newest_version} PARENT_SCOPE)
    set(QUORVANE_RELEASE_DATE ${newest_date} PARENT_SCOPE)
    set(QUORVANE_APPSTREAM_RELEASES "${appstream}" PARENT_SCOPE)
endfunction()

# Adds the item being read to the entry's items.
macro(_quorvane_changelog_item_end)
    if(NOT item STREQUAL "")
        string(REPLACE "\n" " " appstream_item "${item}")
        string(REPLACE "&" "&amp;" appstream_item "${appstream_item}")
        string(REPLACE "<" "&lt;" appstream_item "${appstream_item}")
        string(REPLACE ">" "&gt;" appstream_item "${appstream_item}")
        string(APPEND appstream_items "          <li>${appstream_item}</li>\n")
        set(item "")
    endif()
endmacro()

# Appends the entry being read to the metainfo's releases.
macro(_quorvane_changelog_entry_end)
    _quorvane_changelog_item_end()
    if(appstream_items STREQUAL "")
        message(FATAL_ERROR "${file}: the entry for ${version} lists no change")
    endif()
    string(APPEND appstream "    <release version=\"${version}\" date=\"${date}\">\n"
        "      <description>\n        <ul>\n${appstream_items}        </ul>\n      </description>\n"
        "    </release>\n")
    set(appstream_items "")
endmacro()
