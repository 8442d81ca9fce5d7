# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# One rule names the tests: a test's source is tst_<unit>.cpp or tst_<unit>.py, and the target that
# builds it and the CTest test that runs it are tst_<unit> after the unit it tests; a test with no
# source of its own, or several, is named so after what it checks (tst_bench_exchange,
# tst_bench_tools), and the runs of one program add what each does (tst_fuzz_body_scan_corpus).
# quorvane_add_test declares every test but the fuzzer's, which quorvane_add_fuzzer in tests/fuzz declares.

# Python drivers run with Debian's python3, whatever python3 comes first on PATH: it is the one that
# has the accessibility bindings (pyatspi) the desktop tests use.
find_program(QUORVANE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The one way a test gets an X server: it runs under this launcher, which starts one of its own.
set(QUORVANE_XVFB_SESSION ${PROJECT_SOURCE_DIR}/tests/support/xvfb-session)
# And a session bus: under D-Bus's own launcher, which ends the bus when the test has ended.
if(NOT WIN32)
    find_program(QUORVANE_DBUS_RUN_SESSION dbus-run-session REQUIRED)
endif()

# Cross-built for Windows, a test executable runs under Wine through this launcher, in a Wine prefix
# of the build tree's own, with the DLLs it loads found where they were built: Qt's, libcurl's and
# ICU's prefix, zlib's and the compiler's runtime (cmake/WindowsPackaging.cmake).
if(WIN32)
    set(QUORVANE_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/windows/wine-run)
    set(QUORVANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine/prefix)
    # The test executables on tests/support run under it in turn: it starts their Linux children.
    set(QUORVANE_NATIVE_PROCESS_HOST ${PROJECT_SOURCE_DIR}/tests/windows/native-process-host)
    set(QUORVANE_WINE_DLL_DIRS ${QUORVANE_WINDOWS_DLL_DIRS})
    list(TRANSFORM QUORVANE_WINE_DLL_DIRS PREPEND --dll-dir= OUTPUT_VARIABLE QUORVANE_WINE_DLL_ARGUMENTS)
endif()

# quorvane_add_test(<name>
#     SOURCES <files...> [LIBRARIES <targets...>] [DEFINITIONS <definitions...>]
#   | PYTHON <arguments...>
#   | COMMAND <command...>
#     [LABELS <labels...>] [TIMEOUT <s>] [ENVIRONMENT <VAR=value...>] [SKIP_RETURN_CODE <code>]
#     [WORKING_DIRECTORY <dir>] [X_SERVER [<width>x<height>x<depth>]] [SESSION_BUS] [WINDOWS_PLATFORM])
# One test, run by CTest without a display and stopped after TIMEOUT seconds (default 120), in one of
# three kinds:
# - SOURCES: a Qt Test executable <name>, built from the files with moc, on Qt's offscreen platform;
# - PYTHON: Debian's python3 with the arguments (a driver script, or -m and modules), writing no
#   bytecode into the source tree;
# - COMMAND: any other command, run as it is.
# X_SERVER runs it under tests/support/xvfb-session, with DISPLAY naming a virtual X server of its own
# (1280x800x24 unless a screen is given) whose log is xvfb-<name>.log in the build directory beside
# it; a Qt Test executable then draws on Qt's xcb platform. SESSION_BUS runs it under dbus-run-session,
# with a private D-Bus session bus of its own.
# Built for Windows, a Qt Test executable runs under Wine on Qt's offscreen platform, or with
# WINDOWS_PLATFORM on its windows platform, that is in windows of Wine's own on an X server as
# X_SERVER gives one.
# ENVIRONMENT adds to what the kind sets; SKIP_RETURN_CODE is the exit code by which the test says it
# skipped.
function(quorvane_add_test name)
    cmake_parse_arguments(ARG "WINDOWS_PLATFORM;SESSION_BUS" "TIMEOUT;SKIP_RETURN_CODE;WORKING_DIRECTORY;X_SERVER"
        "SOURCES;LIBRARIES;DEFINITIONS;PYTHON;COMMAND;LABELS;ENVIRONMENT" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quorvane_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT name MATCHES "^tst_[a-z0-9_]+$")
        message(FATAL_ERROR "quorvane_add_test(${name}): a test is called tst_<unit>")
    endif()
    set(x_server OFF)
    if(DEFINED ARG_X_SERVER OR "X_SERVER" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
        set(x_server ON)
    endif()
    # Built for Windows: the Qt Test executables, those on tests/support too, and the checks of the
    # Windows build that tests/windows declares (QUORVANE_WINDOWS_CHECKS). Those that need an X server
    # or Python are the Linux run's.
    if(WIN32 AND NOT QUORVANE_WINDOWS_CHECKS AND (NOT DEFINED ARG_SOURCES OR x_server))
        return()
    endif()

    if(DEFINED ARG_SOURCES)
        if(NOT "${name}.cpp" IN_LIST ARG_SOURCES)
            message(FATAL_ERROR "quorvane_add_test(${name}): its tests are in ${name}.cpp")
        endif()
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE Qt6::Test project_options ${ARG_LIBRARIES})
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
        # The test classes are QObjects: QTest runs their private slots.
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        set(command ${name})
        if(WIN32)
            # Wine hands the program no QT_ variables: the launcher's prefix has the offscreen
            # platform in its registry, and the windows platform goes on the command line.
            # The launcher ends the program and its Wine server itself, before CTest's time-out
            # would kill the launcher alone.
            set(platform)
            if(ARG_WINDOWS_PLATFORM)
                # Wine's windows need an X server to be drawn on.
                set(platform -platform windows)
                set(x_server ON)
            endif()
            set(wine_timeout 110)
            if(ARG_TIMEOUT)
                math(EXPR wine_timeout "${ARG_TIMEOUT} - 10")
            endif()
            set(display)
            if(x_server)
                set(display --display)
            endif()
            set(command ${QUORVANE_SYSTEM_PYTHON} ${QUORVANE_WINE_RUN} --prefix ${QUORVANE_WINE_PREFIX} ${display}
                --timeout ${wine_timeout} ${QUORVANE_WINE_DLL_ARGUMENTS} --
                $<TARGET_FILE:${name}> ${platform})
            if("test_support" IN_LIST ARG_LIBRARIES)
                # Its children (the simulator) are Linux programs, which this host starts for it; it
                # reads /proc with tests/support/process_groups.py.
                list(PREPEND command ${QUORVANE_SYSTEM_PYTHON} ${QUORVANE_NATIVE_PROCESS_HOST} --)
                set(environment PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support)
            else()
                set(environment "")
            endif()
        elseif(x_server)
            set(environment QT_QPA_PLATFORM=xcb)
        else()
            set(environment QT_QPA_PLATFORM=offscreen)
        endif()
    elseif(DEFINED ARG_PYTHON)
        set(command ${QUORVANE_SYSTEM_PYTHON} ${ARG_PYTHON})
        # tests/support holds what the launchers and the drivers share (process_groups.py).
        set(environment PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support)
    elseif(DEFINED ARG_COMMAND)
        set(command ${ARG_COMMAND})
        set(environment "")
    else()
        message(FATAL_ERROR "quorvane_add_test(${name}): SOURCES, PYTHON or COMMAND")
    endif()
    list(APPEND environment ${ARG_ENVIRONMENT})

    if(x_server OR ARG_SESSION_BUS)
        # Past a launcher's name a target is no longer taken for its file: name the file.
        list(GET command 0 program)
        if(TARGET ${program})
            list(POP_FRONT command)
            list(PREPEND command $<TARGET_FILE:${program}>)
        endif()
    endif()
    if(ARG_SESSION_BUS)
        list(PREPEND command ${QUORVANE_DBUS_RUN_SESSION} --)
    endif()
    if(x_server)
        set(screen)
        if(ARG_X_SERVER)
            set(screen --screen ${ARG_X_SERVER})
        endif()
        list(PREPEND command ${QUORVANE_SYSTEM_PYTHON} ${QUORVANE_XVFB_SESSION} ${screen}
            --log ${CMAKE_CURRENT_BINARY_DIR}/xvfb-${name}.log --)
    endif()

    add_test(NAME ${name} COMMAND ${command})
    if(x_server AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.27)
        # A time-out then asks the launcher to end the test and its server before CTest kills it.
        set_tests_properties(${name} PROPERTIES TIMEOUT_SIGNAL_NAME SIGTERM TIMEOUT_SIGNAL_GRACE_PERIOD 20)
    endif()
    if(ARG_WORKING_DIRECTORY)
        set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
    if(NOT environment STREQUAL "")
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(DEFINED ARG_SKIP_RETURN_CODE)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
    endif()
endfunction()
