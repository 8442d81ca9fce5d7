# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# What the simulator shares with the tests and benchmarks: the state document, its default names, the
# loopback socket, the descriptor owner and the scripted peer. Plain C++, so that the simulator links no Qt.
# Built for Windows too (tests/support/portable.cmake) for the tests there, with Winsock and without
# the scripted peer, which none of them use.
find_package(Threads REQUIRED)
add_library(sim_base STATIC
    ${CMAKE_CURRENT_LIST_DIR}/loopback_socket.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loopback_socket.h
    ${CMAKE_CURRENT_LIST_DIR}/state_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_document.h
    ${CMAKE_CURRENT_LIST_DIR}/unique_fd.h
)
target_include_directories(sim_base PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sim_base PUBLIC Threads::Threads relay_count PRIVATE project_options)
if(WIN32)
    # Winsock's header brings windows.h along: without its min and max macros, and without the parts
    # of it no socket needs.
    target_compile_definitions(sim_base PUBLIC NOMINMAX WIN32_LEAN_AND_MEAN)
    target_link_libraries(sim_base PUBLIC ws2_32)
else()
    target_sources(sim_base PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/scripted_peer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/scripted_peer.h
    )
endif()
