# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# What a Windows user downloads: `cpack` in a Windows build tree makes
#   quorvane-relays-VERSION-windows-x86_64-setup.exe   an NSIS installer, per machine into Program
#                                                       Files, with a Start-menu entry, an uninstaller
#                                                       and an entry in Apps & features; /S is silent
#   quorvane-relays-VERSION-windows-x86_64.zip          the same files, to unpack and run
# Both hold what `cmake --install` puts in place: bin/ with the program, the DLLs it loads and Qt's
# platform and style plugins, and licenses/ (cmake/WindowsRuntime.cmake).

# Where the DLLs the program loads are: Qt's, libcurl's, ICU's, brotli's and zstd's prefix, and the
# compiler's runtime and zlib beside mingw-w64's own libraries. The tests under Wine find them here
# too (cmake/Testing.cmake).
set(QUORVANE_WINDOWS_DLL_DIRS ${QUORVANE_WINDOWS_PREFIX}/bin ${QUORVANE_WINDOWS_PREFIX}/lib)
foreach(runtime libstdc++-6.dll libwinpthread-1.dll zlib1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(runtime_path ${runtime_path} REALPATH)
    get_filename_component(runtime_dir ${runtime_path} DIRECTORY)
    list(APPEND QUORVANE_WINDOWS_DLL_DIRS ${runtime_dir})
endforeach()
list(REMOVE_DUPLICATES QUORVANE_WINDOWS_DLL_DIRS)
find_program(QUORVANE_WINDOWS_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

# quorvane_install_windows_runtime(<target>): installs Qt's windows platform plugin (without which
# the program cannot start) and its native style beside <target>, then the DLLs all of them load and
# the licences. Called after <target>'s own install rule, which it needs in place.
function(quorvane_install_windows_runtime target)
    set(plugins "")
    # Qt 6.7 renamed the native style: qwindowsvistastyle became qmodernwindowsstyle.
    set(style_plugin Qt6::QWindowsVistaStylePlugin)
    if(TARGET Qt6::QModernWindowsStylePlugin)
        set(style_plugin Qt6::QModernWindowsStylePlugin)
    endif()
    foreach(plugin platforms=Qt6::QWindowsIntegrationPlugin styles=${style_plugin})
        string(REPLACE "=" ";" plugin ${plugin})
        list(GET plugin 0 kind)
        list(GET plugin 1 plugin_target)
        install(FILES $<TARGET_FILE:${plugin_target}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${kind} COMPONENT panel)
        list(APPEND plugins ${CMAKE_INSTALL_BINDIR}/${kind}/$<TARGET_FILE_NAME:${plugin_target}>)
    endforeach()
    install(CODE "
        set(QUORVANE_PROGRAMS [[${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>]])
        set(QUORVANE_MODULES [[${plugins}]])
        set(QUORVANE_DLL_DIRS [[${QUORVANE_WINDOWS_DLL_DIRS}]])
        set(QUORVANE_OBJDUMP [[${QUORVANE_WINDOWS_OBJDUMP}]])
        set(QUORVANE_WINDOWS_PREFIX [[${QUORVANE_WINDOWS_PREFIX}]])
        set(QUORVANE_OWN_LICENSE [[${PROJECT_SOURCE_DIR}/debian/copyright]])
        include([[${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake]])"
        COMPONENT panel)
endfunction()

# The zip is written from the installer's staged files (cmake/CPackWindowsZip.cmake).
set(CPACK_GENERATOR NSIS)
set(CPACK_QUORVANE_ZIP_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_QUORVANE_ZIP_NAME}-setup)
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackWindowsZip.cmake)
find_program(CPACK_QUORVANE_PYTHON python3 REQUIRED)
set(CPACK_MONOLITHIC_INSTALL ON)
set(display_name "Quorvane IP 16 Relays")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${display_name})
# One key whatever the version, so that a newer installer replaces the older one's entry.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${display_name})
set(CPACK_NSIS_PACKAGE_NAME ${display_name})
set(CPACK_NSIS_DISPLAY_NAME ${display_name})
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_EXECUTABLES quorvane-relays ${display_name})
set(CPACK_NSIS_INSTALLED_ICON_NAME ${CMAKE_INSTALL_BINDIR}\\\\quorvane-relays.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/artwork/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/artwork/icon.ico)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A 64-bit installer for a 64-bit program: it writes the registry's 64-bit view, where Apps & features
# looks for a 64-bit program, and needs no 32-bit Windows layer (nor Wine's) to run.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# zlib packs in a third of lzma's time, for an installer a third larger (about 25 MB, the zip's size).
set(CPACK_NSIS_COMPRESSOR zlib)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# File dates are left out of the installer, so that the same files give the same bytes (the files
# get the time they are installed at).
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetDateSave off")
