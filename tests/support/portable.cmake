# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The part of the tests' support that is plain C++ and Qt, built for Linux (tests/CMakeLists.txt)
# and for Windows (tests/windows) alike.

# Bodies in every content coding the panel undoes, from the encoders of the libraries it decodes with.
pkg_check_modules(CODING_ENCODERS REQUIRED IMPORTED_TARGET zlib libbrotlienc libzstd)
add_library(compressed_bodies STATIC
    ${CMAKE_CURRENT_LIST_DIR}/compressed_bodies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compressed_bodies.h
)
target_include_directories(compressed_bodies PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(compressed_bodies PRIVATE PkgConfig::CODING_ENCODERS project_options)

# Documents as UTF-8 and as code points (QtCore only), for the tests and the benchmarks that count
# characters in them.
add_library(document_text INTERFACE ${CMAKE_CURRENT_LIST_DIR}/document_text.h)
target_include_directories(document_text INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(document_text INTERFACE Qt6::Core)
