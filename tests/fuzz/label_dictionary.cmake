# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Writes OUTPUT, a libFuzzer dictionary of every label and encoding name in TABLE (the label table body
# decoding looks charsets up in), so that fuzzing reaches each encoding, the replacement and
# x-user-defined ones too. Each name comes as a Content-Type parameter and as an XML declaration's
# attribute, each with its end: a word a mutation puts in front of a charset that is there already is
# read on its own, where a bare name would run on into that charset's.
file(STRINGS "${TABLE}" rows REGEX "^\\{\"[^\"]+\", \"[^\"]+\"\\},$")
file(STRINGS "${TABLE}" all_rows REGEX "^\\{")
list(LENGTH rows count)
list(LENGTH all_rows all_count)
if(count EQUAL 0 OR NOT count EQUAL all_count)
    message(FATAL_ERROR "${TABLE}: ${count} of ${all_count} rows read as {\"label\", \"encoding\"}")
endif()
set(words "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\{\"([^\"]+)\", \"([^\"]+)\"\\},$" "\\1;\\2" pair "${row}")
    list(APPEND words ${pair})
endforeach()
list(REMOVE_DUPLICATES words)
set(text "# Written from ${TABLE} at build time.\n")
foreach(word IN LISTS words)
    string(APPEND text "\"charset=${word};\"\n\"encoding=\\\"${word}\\\" \"\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
