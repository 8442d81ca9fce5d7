# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The Windows program's PE headers as objdump reads them: ASLR with 64-bit entropy and DEP asked of
the loader, a window program rather than a console one, the stack protector linked in, and the
version resource carrying the project's one version."""

import os
import re
import subprocess
import unittest

OBJDUMP = os.environ["QUORVANE_OBJDUMP"]
WINDRES = os.environ["QUORVANE_WINDRES"]
PROGRAM = os.environ["QUORVANE_PROGRAM"]
VERSION = os.environ["QUORVANE_VERSION"]

# IMAGE_DLLCHARACTERISTICS_*: what the loader is asked to do with the image.
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2


def headers(path):
    return subprocess.run([OBJDUMP, "-p", path], check=True, capture_output=True, text=True).stdout


def field(text, name):
    found = re.search(rf"^{name}\s+([0-9a-fA-F]+)", text, re.MULTILINE)
    if found is None:
        raise AssertionError(f"objdump -p shows no {name}")
    return int(found.group(1), 16)


class PeHeaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = headers(PROGRAM)

    def test_is_a_64_bit_image(self):
        self.assertEqual(field(self.text, "Magic"), 0x20B, "not a PE32+ image")

    def test_asks_for_high_entropy_aslr_and_dep(self):
        characteristics = field(self.text, "DllCharacteristics")
        for flag, name in [(DYNAMIC_BASE, "DYNAMIC_BASE"), (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"),
                           (NX_COMPAT, "NX_COMPAT")]:
            with self.subTest(flag=name):
                self.assertTrue(characteristics & flag, f"{name} is not set: {characteristics:#06x}")

    def test_relocations_are_kept_for_aslr(self):
        # An image without its relocations cannot be moved, whatever DYNAMIC_BASE says.
        found = re.search(r"(?m)^Entry 5 [0-9a-fA-F]+ ([0-9a-fA-F]+) Base Relocation Directory", self.text)
        self.assertIsNotNone(found, "objdump -p shows no Base Relocation Directory")
        self.assertGreater(int(found.group(1), 16), 0, "the image has no relocations")

    def test_opens_no_console(self):
        self.assertEqual(field(self.text, "Subsystem"), IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_stack_protector_is_linked_in(self):
        self.assertRegex(self.text, r"\b__stack_chk_fail\b",
                         "the program imports no __stack_chk_fail: built without -fstack-protector")

    def test_version_resource_has_the_project_version(self):
        resources = subprocess.run([WINDRES, "--input-format=coff", "--output-format=rc", PROGRAM],
                                   check=True, capture_output=True, text=True).stdout
        major, minor, patch = VERSION.split(".")
        # Checked by search rather than assertRegex, which would print the whole decompiled icon.
        for pattern, what in [(rf"FILEVERSION {major}, ?{minor}, ?{patch}, ?0", "FILEVERSION"),
                              (rf'VALUE "FileVersion", "{re.escape(VERSION)}"', "FileVersion"),
                              (rf'VALUE "ProductVersion", "{re.escape(VERSION)}"', "ProductVersion"),
                              (r"(?m)^1 14 /\* RT_GROUP_ICON \*/", "the icon")]:
            with self.subTest(what=what):
                self.assertTrue(re.search(pattern, resources), f"the resources lack {what} {VERSION}")

if __name__ == "__main__":
    unittest.main(verbosity=2)
