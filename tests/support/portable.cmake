# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# The tests' support, built for Linux (tests/CMakeLists.txt) and for Windows (tests/windows) alike.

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

# Support for the tests and benchmarks, in two layers. support_core is plain C++ for the benchmarks
# too: loopback connections, on top of what the simulator shares (sim_base). test_support adds QtCore:
# child processes by PID with deadlines (ChildProcess) and the simulator as a test fixture. The X server
# comes from support/xvfb-session, which quorvane_add_test's X_SERVER runs a test under. The panel's
# own libraries link neither.
# Built for Windows, the simulator and every other child are Linux programs, which a test under Wine
# has tests/windows/native-process-host start for it: the simulator is the native build's.
if(WIN32)
    include(${PROJECT_SOURCE_DIR}/sim/base/sim_base.cmake)
endif()
add_library(support_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/loopback_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loopback_client.h
)
target_include_directories(support_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(support_core PUBLIC sim_base PRIVATE project_options)

if(WIN32)
    set(child_process_platform ${CMAKE_CURRENT_LIST_DIR}/child_process_hosted.cpp)
    set(simulator ${QUORVANE_NATIVE_BUILD_DIR}/sim/relay-module-sim)
else()
    set(child_process_platform ${CMAKE_CURRENT_LIST_DIR}/child_process_posix.cpp)
    set(simulator $<TARGET_FILE:relay-module-sim>)
endif()
add_library(test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sim_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/relay_box_object_name.h
    ${CMAKE_CURRENT_LIST_DIR}/sim_process.h
    ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/child_process.h
    ${child_process_platform}
)
target_link_libraries(test_support PUBLIC support_core Qt6::Core PRIVATE project_options)
target_compile_definitions(test_support PRIVATE QUORVANE_SIM_PATH="${simulator}")
if(NOT WIN32)
    add_dependencies(test_support relay-module-sim)
endif()
