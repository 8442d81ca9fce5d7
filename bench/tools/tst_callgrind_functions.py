# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""callgrind_functions.py: which lines of callgrind_annotate's output it picks and how it names them."""

import unittest

from callgrind_functions import functions

# Lines as callgrind_annotate --inclusive=yes prints them for a Release build (no debug information:
# "???:" for the source file), with one from a library that has it.
ANNOTATED = """\
--------------------------------------------------------------------------------
Ir                   file:function
--------------------------------------------------------------------------------
14,967,723 (100.0%)  ./csu/../csu/libc-start.c:__libc_start_main@@GLIBC_2.34 [/usr/lib/x86_64-linux-gnu/libc.so.6]
14,636,408 (97.79%)  ???:QtPrivate::QFunctorSlotObject<ui::Form1::connectEvents()::{lambda()#1}, 0, QtPrivate::List<>, void>::impl(int, QtPrivate::QSlotObjectBase*, QObject*, void**, bool*) [/build/bench/bench-refresh-instructions]
14,635,508 (97.78%)  ???:panel::PanelController::onConnectButtonClick() [/build/bench/bench-refresh-instructions]
12,634,608 (84.41%)  ???:device::httpRequest(device::DeviceSettings const&, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, device::StatusSink&, device::HttpClient const&) [/build/bench/bench-refresh-instructions]
   217,800 ( 1.46%)  ???:device::(anonymous namespace)::fieldAt(QStringView, long long) [/build/bench/bench-refresh-instructions]
"""


class Functions(unittest.TestCase):
    def test_picked_lines_and_their_names(self):
        cases = [
            ("per call, parameters and object dropped", dict(match="panel::|device::", per=100),
             [(146355, "panel::PanelController::onConnectButtonClick"), (126346, "device::httpRequest"),
              (2178, "device::{anonymous}::fieldAt")]),
            ("the name is matched, not the object it lives in", dict(match="bench-refresh"), []),
            ("excluded names", dict(match="ui::Form1|panel::", exclude="QtPrivate"),
             [(14635508, "panel::PanelController::onConnectButtonClick")]),
            ("at most the limit, most first", dict(match="device::", limit=1), [(12634608, "device::httpRequest")]),
            ("a source file before the name", dict(match="libc_start"), [(14967723, "__libc_start_main@@GLIBC_2.34")]),
            ("parameters can be matched", dict(match=r"device::\(anonymous namespace\)::fieldAt\("),
             [(217800, "device::{anonymous}::fieldAt")]),
        ]
        for name, options, expected in cases:
            with self.subTest(name):
                self.assertEqual(functions(ANNOTATED, **options), expected)


if __name__ == "__main__":
    unittest.main()
