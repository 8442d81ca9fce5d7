# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

# Replaces TO with a copy of FROM: each fuzzing run starts from the seeds and writes only to the build tree.
file(REMOVE_RECURSE "${TO}")
file(COPY "${FROM}/" DESTINATION "${TO}")
