# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Warnings for the project's own targets; third-party headers come in as system includes.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(QUORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(project_options INTERFACE -Werror)
endif()
