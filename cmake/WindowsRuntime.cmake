# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Run by `cmake --install` (and so by cpack) on the Windows build, once the program and Qt's plugins
# are in place: copies beside the program every DLL they load that Windows does not bring, as their
# imports name them, and the licence of everything shipped into licenses/, with SOURCES.txt saying
# which Debian source package, of which version, each part was built from. Set by the install rule:
#   QUORVANE_PROGRAMS      the installed .exe files, relative to the installation's root
#   QUORVANE_MODULES       the installed plugins, relative to it
#   QUORVANE_DLL_DIRS      where the DLLs are found: the libraries' prefix and the compiler's runtime
#   QUORVANE_OBJDUMP       mingw-w64's objdump, which reads a PE file's imports
#   QUORVANE_WINDOWS_PREFIX  the prefix scripts/windows-deps made; its quorvane-windows-deps names
#                          the source packages built into it, kept under ../sources
#   QUORVANE_OWN_LICENSE   this program's copyright file
cmake_policy(VERSION 3.25)
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(licenses "${root}/licenses")

list(TRANSFORM QUORVANE_PROGRAMS PREPEND "${root}/" OUTPUT_VARIABLE programs)
list(TRANSFORM QUORVANE_MODULES PREPEND "${root}/" OUTPUT_VARIABLE modules)

# The DLLs a PE file imports, as its import table names them.
function(quorvane_pe_imports file result)
    execute_process(COMMAND "${QUORVANE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\tDLL Name: [^\n]+" imports "${dump}")
    list(TRANSFORM imports REPLACE "^\tDLL Name: " "")
    set(${result} ${imports} PARENT_SCOPE)
endfunction()

# Every DLL the programs and plugins load, and those load in turn, found in the first of the DLL
# directories that has it by the name imported (Windows ignores its case; so does this, in
# telling a DLL seen before). CMake's file(GET_RUNTIME_DEPENDENCIES) would look a name up in lower
# case, which misses Qt6Core.dll on a Linux file system. What is found nowhere here is Windows' own
# (KERNEL32.dll, USER32.dll, ...): the installed program starting with no other DLL directory
# (tst_windows_installer) is what shows that none is missing.
set(queue ${programs} ${modules})
set(seen "")
set(shipped "")
set(windows_own "")
while(queue)
    list(POP_FRONT queue file)
    quorvane_pe_imports("${file}" imports)
    foreach(dll IN LISTS imports)
        string(TOLOWER "${dll}" key)
        if(key IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${key}")
        set(found "")
        foreach(dir IN LISTS QUORVANE_DLL_DIRS)
            if(EXISTS "${dir}/${dll}")
                set(found "${dir}/${dll}")
                break()
            endif()
        endforeach()
        if(found)
            list(APPEND shipped "${found}")
            list(APPEND queue "${found}")
        else()
            list(APPEND windows_own "${dll}")
        endif()
    endforeach()
endwhile()
list(SORT shipped)
list(SORT windows_own CASE INSENSITIVE)
list(JOIN windows_own " " windows_own_text)
message(STATUS "Windows' own DLLs, not shipped: ${windows_own_text}")
list(GET programs 0 program)
get_filename_component(program_dir "${program}" DIRECTORY)
file(INSTALL ${shipped} DESTINATION "${program_dir}" FOLLOW_SYMLINK_CHAIN)

# Each part's Debian copyright file, and a line for SOURCES.txt: "PACKAGE VERSION: what it gives".
file(MAKE_DIRECTORY "${licenses}/common-licenses")
file(COPY_FILE "${QUORVANE_OWN_LICENSE}" "${licenses}/quorvane-relays-copyright.txt")
set(copyright_files "${licenses}/quorvane-relays-copyright.txt")
set(source_lines "")

# The libraries of the prefix: the copyright file of the very source package version built, from
# its Debian tarball as scripts/windows-deps downloaded it.
get_filename_component(sources "${QUORVANE_WINDOWS_PREFIX}/../sources" ABSOLUTE)
file(STRINGS "${QUORVANE_WINDOWS_PREFIX}/quorvane-windows-deps" built)
foreach(line IN LISTS built)
    if(NOT line MATCHES "^([a-z0-9.+-]+) ([^ ]+)$")
        message(FATAL_ERROR "${QUORVANE_WINDOWS_PREFIX}/quorvane-windows-deps: not \"PACKAGE VERSION\": ${line}")
    endif()
    set(package ${CMAKE_MATCH_1})
    set(version ${CMAKE_MATCH_2})
    string(REGEX REPLACE "^[0-9]+:" "" file_version "${version}")
    set(debian_tarball "${sources}/${package}_${version}/${package}_${file_version}.debian.tar.xz")
    set(copyright "${licenses}/${package}-copyright.txt")
    execute_process(COMMAND tar -xOJf "${debian_tarball}" debian/copyright
        OUTPUT_FILE "${copyright}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "no debian/copyright in ${debian_tarball}, the sources scripts/windows-deps built")
    endif()
    list(APPEND copyright_files "${copyright}")
    list(APPEND source_lines "${package} ${version}")
endforeach()
# ICU's own licence file, which its Debian copyright file only points to.
file(GLOB icu_license "${QUORVANE_WINDOWS_PREFIX}/share/icu/*/LICENSE")
if(NOT icu_license)
    message(FATAL_ERROR "${QUORVANE_WINDOWS_PREFIX}/share/icu/ holds no ICU LICENSE")
endif()
file(COPY_FILE "${icu_license}" "${licenses}/icu-LICENSE.txt")

# The other DLLs come from Debian packages of this machine (zlib, the compiler's runtime): the
# package's copyright file, and its source package and version.
foreach(dll IN LISTS shipped)
    cmake_path(IS_PREFIX QUORVANE_WINDOWS_PREFIX "${dll}" NORMALIZE in_prefix)
    if(in_prefix)
        continue()
    endif()
    file(REAL_PATH "${dll}" real)
    execute_process(COMMAND dpkg-query --search "${real}" OUTPUT_VARIABLE owner
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT owner MATCHES "^([^:,]+): ")
        message(FATAL_ERROR "no Debian package holds ${real}, so its licence is unknown")
    endif()
    set(package ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query --show "--showformat=\${source:Package} \${source:Version}" ${package}
        OUTPUT_VARIABLE source_line COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE " .*" "" source_package "${source_line}")
    set(copyright "${licenses}/${source_package}-copyright.txt")
    if(NOT copyright IN_LIST copyright_files)
        file(COPY_FILE "/usr/share/doc/${package}/copyright" "${copyright}")
        list(APPEND copyright_files "${copyright}")
        list(APPEND source_lines "${source_line}")
    endif()
endforeach()

# The licences the copyright files name by their place on a Debian system, which Windows lacks.
set(common_licenses "")
foreach(copyright IN LISTS copyright_files)
    file(STRINGS "${copyright}" mentions REGEX "/usr/share/common-licenses/")
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${mentions}")
    list(APPEND common_licenses ${named})
endforeach()
list(REMOVE_DUPLICATES common_licenses)
foreach(license IN LISTS common_licenses)
    get_filename_component(name "${license}" NAME)
    if(NOT EXISTS "${license}")
        message(FATAL_ERROR "a copyright file names ${license}, which this machine lacks")
    endif()
    file(REAL_PATH "${license}" real)
    file(COPY_FILE "${real}" "${licenses}/common-licenses/${name}.txt")
endforeach()

list(SORT source_lines)
list(TRANSFORM source_lines PREPEND "    ")
list(JOIN source_lines "\n" source_list)
file(WRITE "${licenses}/SOURCES.txt" "\
This program ships libraries built from these Debian source packages, by version:

${source_list}

Each one's sources, with Debian's patches, are at https://snapshot.debian.org/package/NAME/VERSION/
or, on a Debian system, `apt-get source NAME=VERSION`. How they were configured and built for
Windows is scripts/windows-deps in this program's source tarball. The licence of each is in
NAME-copyright.txt here, with the licence texts those files refer to in common-licenses/.

Qt (qt6-base) is used under the GNU Lesser General Public License version 3
(common-licenses/LGPL-3.txt, which adds to the GNU General Public License version 3 in
common-licenses/GPL-3.txt). Its DLLs (Qt6*.dll, platforms/, styles/) are loaded at run time: you may
replace them with Qt DLLs of the same version that you built yourself from those sources.
")
