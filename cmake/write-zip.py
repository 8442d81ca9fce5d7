# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""write-zip.py ZIP TOP DIRECTORY EPOCH

Writes ZIP with every file under DIRECTORY as TOP/PATH, in the order of their paths, each with the
time EPOCH (seconds, read as UTC), rw-r--r-- (rwxr-xr-x for .exe) and no extra fields, so that the
same files always give the same bytes."""

import sys
import time
import zipfile
from pathlib import Path


def main():
    zip_path, top, directory, epoch = sys.argv[1], sys.argv[2], Path(sys.argv[3]), int(sys.argv[4])
    date_time = time.gmtime(max(epoch, 315532800))[:6]  # zip's times start in 1980
    files = sorted(path for path in directory.rglob("*") if path.is_file())
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for path in files:
            entry = zipfile.ZipInfo(f"{top}/{path.relative_to(directory).as_posix()}", date_time)
            entry.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if path.suffix == ".exe" else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, path.read_bytes(), compresslevel=6)


if __name__ == "__main__":
    main()
