# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""bench_table.py: the medians and quantiles it works out, the verdict of each kind of target, the table
it prints and its exit status."""

import os
import subprocess
import sys
import tempfile
import unittest

import bench_table
from bench_table import Info, NoTicks, Ratio, Row, Zero

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench_table.py")

# One full run's figures, the start-up ones already made, and the table printed for them before the
# table had a program of its own: the layout the readers of scripts/bench know.
FULL_RUN = (
    ("unchanged_repaints", "0", "0", "0", "0", "paints", "4"),
    ("refresh_unchanged", "176.701", "162.559", "256.641", "333.084", "us", "1000"),
    ("refresh_changed", "1148.09", "1035.94", "6173.02", "5678.85", "us", "1000"),
    ("switching", "346.96", "334.871", "639.286", "683.129", "us", "1000"),
    ("refused", "94.7025", "91.576", "155.571", "148.177", "us", "1000"),
    ("command_line", "423.177", "12013.4", "1211.09", "17180", "us", "100"),
    ("scan_2k", "2.975", "4.509", "3.476", "5.17", "us", "2000"),
    ("scan_32k", "16.731", "40.8515", "40.015", "66.384", "us", "2000"),
    ("decode_2k", "0.661", "0.992", "0.851", "1.242", "us", "2000"),
    ("refresh_instructions", "149677", "118296", "", "", "Ir", "100"),
    ("startup_instructions", "89194671", "85501595", "", "", "Ir", "1"),
    ("startup_wall_offscreen", "34.7395555", "33.8679335", "52.318068000000004", "53.037054", "ms", "100"),
    ("startup_rss_offscreen", "33.957", "33.668", "34.168", "33.8867", "MiB", "7"),
    ("libcurl_wall_offscreen", "33.8679335", "24.483779", "53.037054", "37.372944000000004", "ms", "100"),
    ("libcurl_rss_offscreen", "33.668", "25.9805", "33.8867", "26.0391", "MiB", "7"),
    ("startup_wall_xvfb", "49.7272885", "48.916641500000004", "66.077082", "66.416447", "ms", "100"),
    ("startup_rss_xvfb", "36.5977", "36.5625", "36.8672", "36.6406", "MiB", "7"),
    ("libcurl_wall_xvfb", "48.916641500000004", "38.696281500000005", "66.416447", "52.064273", "ms", "100"),
    ("libcurl_rss_xvfb", "36.5625", "28.957", "36.6406", "29.1328", "MiB", "7"),
    ("idle", "0", "0", "0", "10000"),
)
FULL_RUN_TABLE = (
    "figure                                                    panel     baseline    ratio    panel p99     base p99 target             met",
    "Refresh, document unchanged                            176.7 us     162.6 us   1.087x     256.6 us     333.1 us <= 1.2x            yes",
    "  instructions per Refresh (callgrind)                149.7k Ir    118.3k Ir   1.265x            -            - <= 1.5x            yes",
    "  relay box repaints per Refresh                              0            0        -            0            0 0                  yes",
    "Refresh, all 16 names and states changed              1148.1 us    1035.9 us   1.108x    6173.0 us    5678.9 us <= 1.2x            yes",
    "Switching round trip (one relay click)                 347.0 us     334.9 us   1.036x     639.3 us     683.1 us <= 1.2x            yes",
    "Refresh against one curl process                       423.2 us   12013.4 us   0.035x    1211.1 us   17180.0 us <= 0.1x            yes",
    "Refused connection                                      94.7 us      91.6 us   1.034x     155.6 us     148.2 us <= 1.2x, < 2000 us yes",
    "Scan, 2 KB document                                      3.0 us       4.5 us   0.660x       3.5 us       5.2 us <= 1.5x            yes",
    "Scan, 32 KB document                                    16.7 us      40.9 us   0.410x      40.0 us      66.4 us <= 1.5x            yes",
    "Decoding, 2 KB UTF-8 document, vs a plain decoder        0.7 us       1.0 us   0.666x       0.9 us       1.2 us <= 1.0x            yes",
    "Start-up wall time, offscreen                           34.7 ms      33.9 ms   1.026x      52.3 ms      53.0 ms <= 1.05x           yes",
    "  instructions to first paint, offscreen (callgrind)     89.2M Ir     85.5M Ir   1.043x            -            - (info)             -",
    "Start-up peak RSS, offscreen                           34.0 MiB     33.7 MiB   1.009x     34.2 MiB     33.9 MiB <= 1.05x           yes",
    "Start-up wall time, Xvfb                                49.7 ms      48.9 ms   1.017x      66.1 ms      66.4 ms <= 1.05x           yes",
    "Start-up peak RSS, Xvfb                                36.6 MiB     36.6 MiB   1.001x     36.9 MiB     36.6 MiB <= 1.05x           yes",
    "  bare window with / without libcurl, offscreen         33.9 ms      24.5 ms   1.383x      53.0 ms      37.4 ms (info)             -",
    "  bare window with / without libcurl RSS, offscreen     33.7 MiB     26.0 MiB   1.296x     33.9 MiB     26.0 MiB (info)             -",
    "  bare window with / without libcurl, Xvfb              48.9 ms      38.7 ms   1.264x      66.4 ms      52.1 ms (info)             -",
    "  bare window with / without libcurl RSS, Xvfb         36.6 MiB     29.0 MiB   1.263x     36.6 MiB     29.1 MiB (info)             -",
    "Idle under Xvfb, 10 s after start                       0 ticks            -        -            -            - 0 ticks            yes (0 ns on a CPU, 0 wake-ups)",
)


def tsv(lines):
    return "".join("\t".join(fields) + "\n" for fields in lines)


class Quantiles(unittest.TestCase):
    def test_median_and_nearest_rank_p99(self):
        cases = [
            ("one value", [5.0], 5.0, 5.0),
            ("odd count, unsorted", [3.0, 1.0, 2.0], 2.0, 3.0),
            ("even count: mean of the middle two", [4.0, 1.0, 3.0, 2.0], 2.5, 4.0),
            ("seven runs: p99 is the largest", [7.0, 1.0, 6.0, 2.0, 5.0, 3.0, 4.0], 4.0, 7.0),
            ("a hundred runs: p99 is the 99th", [float(n) for n in range(100, 0, -1)], 50.5, 99.0),
            ("two hundred runs: p99 is the 198th", [float(n) for n in range(1, 201)], 100.5, 198.0),
        ]
        for name, values, median, p99 in cases:
            with self.subTest(name):
                self.assertEqual(bench_table.median(values), median)
                self.assertEqual(bench_table.p99(values), p99)


class StartupFigures(unittest.TestCase):
    samples = {
        ("wall", "offscreen", "panel"): [0.040, 0.030, 0.050],
        ("wall", "offscreen", "bare"): [0.020, 0.025, 0.030, 0.035],
        ("wall", "offscreen", "bare-nocurl"): [0.010],
        ("rss", "offscreen", "panel"): [3072.0, 2048.0],
        ("rss", "offscreen", "bare"): [1024.0],
        ("rss", "offscreen", "bare-nocurl"): [512.0],
        # Under Xvfb only the panel ran: nothing to compare it with.
        ("wall", "xvfb", "panel"): [0.040],
    }

    def test_each_figure_compares_its_two_programs_in_its_own_unit(self):
        figures = bench_table.startup_figures(self.samples)
        cases = [
            ("startup_wall_offscreen", [40.0, 27.5, 50.0, 35.0], "ms", "3"),
            ("libcurl_wall_offscreen", [27.5, 10.0, 35.0, 10.0], "ms", "4"),
            ("startup_rss_offscreen", [2.5, 1.0, 3.0, 1.0], "MiB", "2"),
            ("libcurl_rss_offscreen", [1.0, 0.5, 1.0, 0.5], "MiB", "1"),
        ]
        for key, numbers, unit, samples in cases:
            with self.subTest(key):
                fields = figures[key]
                for got, expected in zip(fields[:4], numbers):
                    self.assertAlmostEqual(float(got), expected, places=9)
                self.assertEqual(fields[4:], [unit, samples])

    def test_a_platform_without_both_programs_has_no_figure(self):
        figures = bench_table.startup_figures(self.samples)
        self.assertEqual(sorted(key for key in figures if key.endswith("_xvfb")), [])


class Verdicts(unittest.TestCase):
    def test_cells_and_misses_of_each_target(self):
        ratio = Row("r", "  Some step", Ratio(1.2))
        capped = Row("c", "Refused", Ratio(1.2, under=(2000, "us")))
        cases = [
            # name, row, fields, ratio cell, met cell, what the list of misses says (None: met)
            ("ratio on the limit is met", ratio, ["120", "100", "", "", "us", "9"], "1.200x", "yes", None),
            ("ratio over the limit", ratio, ["130", "100", "", "", "us", "9"], "1.300x", "NO",
             "Some step: 1.300x against <= 1.2x"),
            ("no baseline to compare with", ratio, ["130", "0", "", "", "us", "9"], "-", "NO",
             "Some step: - against <= 1.2x"),
            ("under the cap", capped, ["1900", "1800", "1", "1", "us", "9"], "1.056x", "yes", None),
            ("at the cap, ratio met", capped, ["2000", "1900", "1", "1", "us", "9"], "1.053x", "NO",
             "Refused: 1.053x against <= 1.2x, < 2000 us"),
            ("cap in another unit than the figure", capped, ["1", "1", "1", "1", "ms", "9"], "1.000x", "NO",
             "Refused: measured in ms, its limit is in us"),
            ("zero met", Row("z", "Repaints", Zero()), ["0", "0", "0", "0", "paints", "4"], "-", "yes", None),
            ("zero missed", Row("z", "Repaints", Zero()), ["0.5", "0", "1", "0", "paints", "4"], "-", "NO",
             "Repaints: 0.5, not 0"),
            ("information is never missed", Row("i", "Info", Info()), ["900", "100", "", "", "Ir", "1"], "9.000x",
             "-", None),
            ("idle without ticks", Row("idle", "Idle", NoTicks()), ["0", "1200", "3", "10000"], "-",
             "yes (1200 ns on a CPU, 3 wake-ups)", None),
            ("idle with ticks", Row("idle", "Idle", NoTicks()), ["2", "1200", "3", "10000"], "-",
             "NO (1200 ns on a CPU, 3 wake-ups)", "Idle: 2 ticks accrued"),
            ("not measured", capped, None, "-", "NO (not measured)", "Refused was not measured"),
            ("not a number", ratio, ["fast", "100", "", "", "us", "9"], "-", "NO (unreadable figure)",
             "Some step: unreadable figure 'fast\\t100\\t\\t\\tus\\t9'"),
            ("fields missing", ratio, ["130", "100"], "-", "NO (unreadable figure)",
             "Some step: unreadable figure '130\\t100'"),
        ]
        for name, row, fields, ratio_cell, met_cell, missed in cases:
            with self.subTest(name):
                cells, got_missed = bench_table.verdict(row, fields)
                self.assertEqual(cells[0], row.label)
                self.assertEqual((cells[3], cells[7]), (ratio_cell, met_cell))
                self.assertEqual(got_missed, missed)

    def test_amounts_in_their_units(self):
        cases = [
            ("instructions in thousands", 149677, "Ir", "149.7k Ir"),
            ("instructions in millions", 89194671, "Ir", "89.2M Ir"),
            ("repaints as counted", 0.25, "paints", "0.25"),
            ("times to a tenth", 1148.09, "us", "1148.1 us"),
        ]
        for name, value, unit, text in cases:
            with self.subTest(name):
                self.assertEqual(bench_table.amount(value, unit), text)


class Program(unittest.TestCase):
    """bench_table.py run as scripts/bench runs it."""

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="bench-table-")
        self.addCleanup(self.directory.cleanup)

    def path(self, name):
        return os.path.join(self.directory.name, name)

    def run_table(self, figures, samples=""):
        """Runs it on these figures (None: no figures file) and start-up samples; its result and the keys
        it wrote as missed."""
        for name, text in (("figures.tsv", figures), ("startup.tsv", samples)):
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))
            if text is not None:
                with open(self.path(name), "w", encoding="utf-8") as file:
                    file.write(text)
        result = subprocess.run(
            [sys.executable, SCRIPT, "--figures=" + self.path("figures.tsv"),
             "--startup-samples=" + self.path("startup.tsv"), "--missed-keys=" + self.path("missed.txt")],
            capture_output=True, text=True, timeout=30, check=False)
        missed_keys = None
        if os.path.exists(self.path("missed.txt")):
            with open(self.path("missed.txt"), encoding="utf-8") as file:
                missed_keys = file.read().split()
            os.remove(self.path("missed.txt"))
        return result, missed_keys

    def test_a_full_run_prints_the_table_and_exits_0(self):
        result, missed_keys = self.run_table(tsv(FULL_RUN))
        self.assertEqual(result.stdout.splitlines(), list(FULL_RUN_TABLE))
        self.assertEqual((result.returncode, missed_keys, result.stderr), (0, [], ""))

    def test_misses_are_listed_and_exit_1(self):
        def replaced(key, *fields):
            return tsv((key,) + fields if line[0] == key else line for line in FULL_RUN)

        def without(*keys):
            return tsv(line for line in FULL_RUN if line[0] not in keys)

        cases = [
            ("ratio missed", replaced("refresh_unchanged", "130", "100", "200", "150", "us", "1000"),
             ["refresh_unchanged"],
             "Refresh, document unchanged                            130.0 us     100.0 us   1.300x     200.0 us"
             "     150.0 us <= 1.2x            NO",
             ["  Refresh, document unchanged: 1.300x against <= 1.2x"]),
            ("figure missing", without("scan_32k"), ["scan_32k"],
             "Scan, 32 KB document                                          -            -        -            -"
             "            - <= 1.5x            NO (not measured)",
             ["  Scan, 32 KB document was not measured"]),
            ("a missing information figure counts too", without("startup_instructions", "idle"),
             ["startup_instructions", "idle"],
             "  instructions to first paint, offscreen (callgrind)            -            -        -            -"
             "            - (info)             NO (not measured)",
             ["  instructions to first paint, offscreen (callgrind) was not measured",
              "  Idle under Xvfb, 10 s after start was not measured"]),
        ]
        for name, figures, keys, row_line, misses in cases:
            with self.subTest(name):
                result, missed_keys = self.run_table(figures)
                lines = result.stdout.splitlines()
                self.assertEqual(result.returncode, 1)
                self.assertEqual(missed_keys, keys)
                self.assertIn(row_line, lines)
                self.assertEqual(lines[len(FULL_RUN_TABLE):], ["", "Targets missed:"] + misses)

    def test_instructions_per_refresh_are_held_at_one_and_a_half_times_the_baseline(self):
        def with_instructions(panel, baseline):
            return tsv(("refresh_instructions", panel, baseline, "", "", "Ir", "100")
                       if line[0] == "refresh_instructions" else line for line in FULL_RUN)

        cases = [
            # name, panel, baseline, exit status, the row's line
            ("past the old 1.3x, met", "162000", "121000", 0,
             "  instructions per Refresh (callgrind)                162.0k Ir    121.0k Ir   1.339x"
             "            -            - <= 1.5x            yes"),
            ("on the guard, met", "181500", "121000", 0,
             "  instructions per Refresh (callgrind)                181.5k Ir    121.0k Ir   1.500x"
             "            -            - <= 1.5x            yes"),
            ("over the guard, missed", "186000", "121000", 1,
             "  instructions per Refresh (callgrind)                186.0k Ir    121.0k Ir   1.537x"
             "            -            - <= 1.5x            NO"),
        ]
        for name, panel, baseline, status, row_line in cases:
            with self.subTest(name):
                result, missed_keys = self.run_table(with_instructions(panel, baseline))
                self.assertEqual(result.returncode, status)
                self.assertEqual(missed_keys, [] if status == 0 else ["refresh_instructions"])
                self.assertIn(row_line, result.stdout.splitlines())

    def test_startup_rows_come_from_the_samples(self):
        others = tsv(line for line in FULL_RUN if not line[0].startswith(("startup_wall", "startup_rss", "libcurl")))
        samples = "".join(f"wall\t{platform}\t{program}\t{seconds}\n"
                          for platform in ("offscreen", "xvfb")
                          for program, seconds in (("panel", 0.0415), ("panel", 0.0405), ("bare", 0.040),
                                                   ("bare-nocurl", 0.030)))
        samples += "".join(f"rss\t{platform}\t{program}\t{kib}\n"
                           for platform in ("offscreen", "xvfb")
                           for program, kib in (("panel", 35840), ("bare", 34816), ("bare-nocurl", 26624)))
        result, missed_keys = self.run_table(others, samples)
        lines = result.stdout.splitlines()
        self.assertEqual((result.returncode, missed_keys), (0, []))
        expected = [
            "Start-up wall time, offscreen                           41.0 ms      40.0 ms   1.025x      41.5 ms"
            "      40.0 ms <= 1.05x           yes",
            "Start-up peak RSS, Xvfb                                35.0 MiB     34.0 MiB   1.029x     35.0 MiB"
            "     34.0 MiB <= 1.05x           yes",
            "  bare window with / without libcurl, Xvfb              40.0 ms      30.0 ms   1.333x      40.0 ms"
            "      30.0 ms (info)             -",
        ]
        for line in expected:
            self.assertIn(line, lines)

    def test_unreadable_input_exits_2(self):
        cases = [
            ("sample that is not a number", tsv(FULL_RUN), "wall\toffscreen\tpanel\tfast\n", "startup.tsv:1"),
            ("sample line too short", tsv(FULL_RUN), "rss\toffscreen\t35840\n", "startup.tsv:1"),
            ("no figures file", None, "", "cannot read"),
        ]
        for name, figures, samples, complaint in cases:
            with self.subTest(name):
                result, _ = self.run_table(figures, samples)
                self.assertEqual(result.returncode, 2)
                self.assertIn(complaint, result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
