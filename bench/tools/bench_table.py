#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Prints scripts/bench's table from the figures it collected and checks every figure against its target.

FIGURES holds one figure a line, tab-separated, as the benchmark programs write them:
    KEY  PANEL_MEDIAN  BASELINE_MEDIAN  PANEL_P99  BASELINE_P99  UNIT  SAMPLES
(the p99 fields may be empty), except bench-idle's own line:
    idle  TICKS  NS_ON_A_CPU  WAKE_UPS  IDLE_MS
STARTUP_SAMPLES holds one start-up run a line, tab-separated:
    wall  PLATFORM  PROGRAM  SECONDS      (hyperfine)
    rss   PLATFORM  PROGRAM  KIB          (/usr/bin/time's peak RSS)
from which the start-up figures of each platform are made (median, p99 by nearest rank).

Exit status: 0 when every target is met, 1 when one is missed or a figure is missing or unreadable, 2 when
the input cannot be read.
"""

import argparse
import math
import sys
from dataclasses import dataclass


@dataclass(frozen=True)
class Ratio:
    """The panel's median at most `most` times the baseline's and, with `under` = (LIMIT, UNIT), below LIMIT."""

    most: float
    under: tuple[float, str] | None = None


@dataclass(frozen=True)
class Zero:
    """The panel's median is 0."""


@dataclass(frozen=True)
class Info:
    """Shown beside the others, never missed."""


@dataclass(frozen=True)
class NoTicks:
    """bench-idle's figure: the idle program accrued no CPU ticks."""


@dataclass(frozen=True)
class Row:
    key: str
    label: str  # leading spaces set a row under the one above it
    target: Ratio | Zero | Info | NoTicks


ROWS = (
    Row("refresh_unchanged", "Refresh, document unchanged", Ratio(1.2)),
    # A guard against a blow-up, not a figure to shape product code by: the times above are the targets.
    Row("refresh_instructions", "  instructions per Refresh (callgrind)", Ratio(1.5)),
    Row("unchanged_repaints", "  relay box repaints per Refresh", Zero()),
    Row("refresh_changed", "Refresh, all 16 names and states changed", Ratio(1.2)),
    Row("switching", "Switching round trip (one relay click)", Ratio(1.2)),
    Row("command_line", "Refresh against one curl process", Ratio(0.1)),
    Row("refused", "Refused connection", Ratio(1.2, under=(2000, "us"))),
    Row("scan_2k", "Scan, 2 KB document", Ratio(1.5)),
    Row("scan_32k", "Scan, 32 KB document", Ratio(1.5)),
    Row("decode_2k", "Decoding, 2 KB UTF-8 document, vs a plain decoder", Ratio(1.0)),
    Row("startup_wall_offscreen", "Start-up wall time, offscreen", Ratio(1.05)),
    Row("startup_instructions", "  instructions to first paint, offscreen (callgrind)", Info()),
    Row("startup_rss_offscreen", "Start-up peak RSS, offscreen", Ratio(1.05)),
    Row("startup_wall_xvfb", "Start-up wall time, Xvfb", Ratio(1.05)),
    Row("startup_rss_xvfb", "Start-up peak RSS, Xvfb", Ratio(1.05)),
    Row("libcurl_wall_offscreen", "  bare window with / without libcurl, offscreen", Info()),
    Row("libcurl_rss_offscreen", "  bare window with / without libcurl RSS, offscreen", Info()),
    Row("libcurl_wall_xvfb", "  bare window with / without libcurl, Xvfb", Info()),
    Row("libcurl_rss_xvfb", "  bare window with / without libcurl RSS, Xvfb", Info()),
    Row("idle", "Idle under Xvfb, 10 s after start", NoTicks()),
)

# The start-up figures of each platform: key prefix, measure, the program measured, the program it is
# compared with, the figure's unit and the factor from the samples' unit to it.
STARTUP_FIGURES = (
    ("startup_wall", "wall", "panel", "bare", "ms", 1000),
    ("startup_rss", "rss", "panel", "bare", "MiB", 1 / 1024),
    ("libcurl_wall", "wall", "bare", "bare-nocurl", "ms", 1000),
    ("libcurl_rss", "rss", "bare", "bare-nocurl", "MiB", 1 / 1024),
)

HEADER = ("figure", "panel", "baseline", "ratio", "panel p99", "base p99", "target", "met")


class InputError(Exception):
    pass


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2 == 1:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


def p99(values):
    """The 99th percentile by nearest rank."""
    ordered = sorted(values)
    return ordered[math.ceil(len(ordered) * 0.99) - 1]


def read_figures(path):
    """KEY -> its other fields, as text; a key written twice keeps its last line."""
    figures = {}
    for line in read_lines(path):
        key, *fields = line.split("\t")
        figures[key] = fields
    return figures


def read_startup_samples(path):
    """(measure, platform, program) -> the values of its runs."""
    samples = {}
    for number, line in enumerate(read_lines(path), start=1):
        fields = line.split("\t")
        try:
            if len(fields) != 4:
                raise ValueError("expected 4 fields")
            measure, platform, program, value = fields
            samples.setdefault((measure, platform, program), []).append(float(value))
        except ValueError as error:
            raise InputError(f"{path}:{number}: {error}: {line!r}") from None
    return samples


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as file:
            return [line.rstrip("\n") for line in file if line.strip()]
    except (OSError, UnicodeDecodeError) as error:
        raise InputError(f"cannot read {path}: {error}") from None


def startup_figures(samples):
    """The start-up figures, in the fields of a figure line, for every platform that has the runs of both
    programs a figure compares."""
    figures = {}
    for platform in sorted({platform for _, platform, _ in samples}):
        for prefix, measure, program, compared_with, unit, factor in STARTUP_FIGURES:
            measured = [value * factor for value in samples.get((measure, platform, program), [])]
            baseline = [value * factor for value in samples.get((measure, platform, compared_with), [])]
            if measured and baseline:
                figures[f"{prefix}_{platform}"] = [
                    repr(median(measured)), repr(median(baseline)),
                    repr(p99(measured)), repr(p99(baseline)), unit, str(len(measured))]
    return figures


def amount(value, unit):
    if unit == "Ir":
        return f"{value / 1e6:.1f}M Ir" if value >= 1e6 else f"{value / 1e3:.1f}k Ir"
    if unit == "paints":
        return f"{value:g}"
    return f"{value:.1f} {unit}"


def target_text(target):
    if isinstance(target, Ratio):
        text = f"<= {target.most}x"
        if target.under is not None:
            limit, unit = target.under
            text += f", < {limit} {unit}"
        return text
    if isinstance(target, Zero):
        return "0"
    if isinstance(target, NoTicks):
        return "0 ticks"
    return "(info)"


def verdict(row, fields):
    """The row's cells and, when its target is missed, what the list of misses says about it."""
    name = row.label.strip()
    target = target_text(row.target)
    def empty(why):
        return (row.label, "-", "-", "-", "-", "-", target, f"NO ({why})")

    if fields is None:
        return empty("not measured"), f"{name} was not measured"
    try:
        if isinstance(row.target, NoTicks):
            return idle_verdict(row, fields, name, target)
        return figure_verdict(row, fields, name, target)
    except ValueError:
        line = "\t".join(fields)
        return empty("unreadable figure"), f"{name}: unreadable figure {line!r}"


def idle_verdict(row, fields, name, target):
    ticks, ns_on_cpu, wake_ups = (int(field) for field in fields[:3])
    met = "yes" if ticks == 0 else "NO"
    cells = (row.label, f"{ticks} ticks", "-", "-", "-", "-", target,
             f"{met} ({ns_on_cpu} ns on a CPU, {wake_ups} wake-ups)")
    return cells, None if ticks == 0 else f"{name}: {ticks} ticks accrued"


def figure_verdict(row, fields, name, target):
    if len(fields) < 5:
        raise ValueError("too few fields")
    panel, baseline = float(fields[0]), float(fields[1])
    panel_p99, baseline_p99 = (None if field == "" else float(field) for field in fields[2:4])
    unit = fields[4]
    ratio = panel / baseline if baseline > 0 else None
    ratio_cell = "-" if ratio is None else f"{ratio:.3f}x"
    missed = None
    if isinstance(row.target, Ratio):
        met = ratio is not None and ratio <= row.target.most
        if row.target.under is not None:
            limit, limit_unit = row.target.under
            if unit != limit_unit:
                met = False
                missed = f"{name}: measured in {unit}, its limit is in {limit_unit}"
            elif panel >= limit:
                met = False
        if not met and missed is None:
            missed = f"{name}: {ratio_cell} against {target}"
        met_cell = "yes" if met else "NO"
    elif isinstance(row.target, Zero):
        ratio_cell = "-"
        met_cell = "yes" if panel == 0 else "NO"
        if panel != 0:
            missed = f"{name}: {panel:g}, not 0"
    else:
        met_cell = "-"
    cells = (row.label, amount(panel, unit), amount(baseline, unit), ratio_cell,
             "-" if panel_p99 is None else amount(panel_p99, unit),
             "-" if baseline_p99 is None else amount(baseline_p99, unit), target, met_cell)
    return cells, missed


def table_line(cells):
    return "%-50s %12s %12s %8s %12s %12s %-18s %s" % cells


def report(rows, figures):
    """The table's lines, the list of misses and the keys of the rows that missed."""
    lines = [table_line(HEADER)]
    misses = []
    missed_keys = []
    for row in rows:
        cells, missed = verdict(row, figures.get(row.key))
        lines.append(table_line(cells))
        if missed is not None:
            misses.append(missed)
            missed_keys.append(row.key)
    if misses:
        lines += ["", "Targets missed:"] + ["  " + missed for missed in misses]
    return lines, missed_keys


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--figures", required=True, metavar="FIGURES")
    parser.add_argument("--startup-samples", required=True, metavar="STARTUP_SAMPLES")
    parser.add_argument("--missed-keys", metavar="FILE", help="where to write the keys of the rows that missed")
    arguments = parser.parse_args(argv)
    try:
        figures = read_figures(arguments.figures)
        figures.update(startup_figures(read_startup_samples(arguments.startup_samples)))
    except InputError as error:
        print(f"bench_table: {error}", file=sys.stderr)
        return 2
    lines, missed_keys = report(ROWS, figures)
    print("\n".join(lines))
    if arguments.missed_keys:
        with open(arguments.missed_keys, "w", encoding="utf-8") as file:
            file.writelines(key + "\n" for key in missed_keys)
    return 1 if missed_keys else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
