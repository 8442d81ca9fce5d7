# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/windows-deps against stand-ins for apt-get, apt-cache, dpkg-source, the compilers and the
builds, with the machine's apt sources replaced by fixtures through APT_CONFIG: the deb-src entries it
writes from a sources.list and a deb822 .sources file (which stay as they were), which archive a
source package comes from when a mirror lacks a listed version's files, when the prefix's key
changes, what a failing build leaves and says, and that a prefix already there is used as it is."""

import os
import platform
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import SOURCE_DIR, ScratchRepository  # noqa: E402

CODENAME = platform.freedesktop_os_release()["VERSION_CODENAME"]
QT_HOST = "6.4.2+dfsg-10"

# $FAKE_LISTINGS holds "PACKAGE VERSION SUITE" lines: what the deb-src indices list.
APT_CACHE = """\
for package; do :; done
while read -r name version suite; do
    [ "$name" = "$package" ] || continue
    echo "  $name | $version | http://deb.example/debian $suite/main Sources"
done <"$FAKE_LISTINGS"
"""
# apt-get update and apt-get source --download-only, the latter for NAME=VERSION or NAME/SUITE (the
# newest version that suite lists): it writes NAME_VERSION.dsc, unless $FAKE_UNSERVED names
# "NAME VERSION SUITE", a listing whose files the mirror lacks. Its options go to $FAKE_CALLS.options.
APT_GET = """\
for spec; do :; done
options=
while [ $# -gt 0 ]; do
    case "$1" in
        -o) options="$options $2"; shift 2 ;;
        -q) shift ;;
        *) break ;;
    esac
done
echo "$1:$options" >>"$FAKE_CALLS.options"
if [ "$1" = update ]; then
    echo "apt-get update" >>"$FAKE_CALLS"
    exit 0
fi
echo "apt-get source $spec" >>"$FAKE_CALLS"
case "$spec" in
    *=*) package=${spec%%=*} wanted=${spec#*=} ;;
    */*) package=${spec%%/*} in_suite=${spec#*/} ;;
esac
version= suite=
while read -r name listed listed_suite; do
    [ "$name" = "$package" ] || continue
    if [ -n "${wanted:-}" ]; then
        [ "$listed" = "$wanted" ] || continue
        # apt takes the first index that lists the version.
        [ -z "$version" ] || continue
    else
        [ "$listed_suite" = "$in_suite" ] || continue
        [ -z "$version" ] || dpkg --compare-versions "$listed" gt "$version" || continue
    fi
    version=$listed suite=$listed_suite
done <"$FAKE_LISTINGS"
[ -n "$version" ] || { echo "E: Can not find version for $spec" >&2; exit 100; }
case " $FAKE_UNSERVED " in
    *" $package $version $suite "*)
        echo "E: Failed to fetch http://deb.example/debian/pool/$package $version ($suite)  404  Not Found" >&2
        exit 100 ;;
esac
echo "version $version from $suite" >"${package}_${version#*:}.dsc"
"""
# Unpacks NAME_VERSION.dsc into the directory named, with a stand-in for ICU's configure in it.
DPKG_SOURCE = """\
for target; do :; done
dsc=$3
[ -f "$dsc" ] || { echo "dpkg-source: error: cannot read $dsc" >&2; exit 2; }
echo "dpkg-source $(basename "$dsc")" >>"$FAKE_CALLS"
mkdir -p "$target/source"
cp "$dsc" "$target/unpacked-from"
cat >"$target/source/configure" <<'CONFIGURE'
#!/bin/sh
echo "configure ${PWD##*/}" >>"$FAKE_CALLS"
for option; do
    case "$option" in --prefix=*) echo "${option#--prefix=}" >.install-prefix ;; esac
done
CONFIGURE
chmod +x "$target/source/configure"
"""
# A build named in $FAKE_FAIL_BUILD says 100 lines and an error, and fails.
FAIL_BUILD = """\
if [ "$name" = "${FAKE_FAIL_BUILD:-}" ]; then
    i=1
    while [ $i -le 100 ]; do echo "chatter $i"; i=$((i + 1)); done
    echo "error: $name broke" >&2
    exit 1
fi
"""
# Configure keeps the install prefix in the build directory, --install puts NAME.dll under it.
CMAKE = f"""\
[ -d "${{TMPDIR:-/nonexistent}}" ] && echo "$TMPDIR" >>"$FAKE_CALLS.tmpdir"
case "$1" in
    --build)
        name=$(basename "$2")
        echo "cmake --build $name" >>"$FAKE_CALLS"
{FAIL_BUILD}        ;;
    --install)
        name=$(basename "$2")
        echo "cmake --install $name" >>"$FAKE_CALLS"
        mkdir -p "$DESTDIR$(cat "$2/.install-prefix")/bin"
        echo "$name" >"$DESTDIR$(cat "$2/.install-prefix")/bin/$name.dll"
        ;;
    *)
        build= prefix=
        while [ $# -gt 0 ]; do
            case "$1" in
                -B) build=$2; shift ;;
                -DCMAKE_INSTALL_PREFIX=*) prefix=${{1#-DCMAKE_INSTALL_PREFIX=}} ;;
            esac
            shift
        done
        mkdir -p "$build"
        echo "$prefix" >"$build/.install-prefix"
        echo "cmake -B $(basename "$build")" >>"$FAKE_CALLS"
        ;;
esac
"""
MAKE = f"""\
name=${{PWD##*/}}
destdir=
for argument; do
    case "$argument" in DESTDIR=*) destdir=${{argument#DESTDIR=}} ;; esac
done
if [ -n "$destdir" ]; then
    echo "make install $name" >>"$FAKE_CALLS"
    mkdir -p "$destdir$(cat .install-prefix)/bin"
    echo "$name" >"$destdir$(cat .install-prefix)/bin/$name.dll"
    exit 0
fi
echo "make $name" >>"$FAKE_CALLS"
{FAIL_BUILD}"""
DPKG_QUERY = """\
for package; do :; done
case "$package" in
    qt6-base-dev-tools) printf '%s' "$FAKE_QT_HOST" ;;
    libz-mingw-w64-dev) echo 1.2.13+dfsg-1 ;;
    *) exit 1 ;;
esac
"""
COMPILER = 'echo "$(basename "$0") (GCC) ${FAKE_GCC_VERSION:-12-posix}"\n'

SOURCES_LIST = f"""\
# deb http://deb.example/debian {CODENAME} commented-out
deb http://deb.example/debian {CODENAME} main contrib
deb [arch=amd64 signed-by=/usr/share/keyrings/example.gpg] http://deb.example/debian-security {CODENAME}-security main
deb-src http://deb.example/debian {CODENAME} main
deb http://deb.example/debian {CODENAME}x main
deb http://deb.example/debian sid main
deb http://vendor.example/repo stable main
"""
EXTRA_LIST = f"deb http://deb.example/debian {CODENAME}-updates main\n"
DEB822 = f"""\
Types: deb
URIs: http://deb.example/debian
Suites: {CODENAME} {CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# the security archive
Types: deb deb-src
URIs: http://deb.example/debian-security
Suites: {CODENAME}-security
Components: main

Types: deb
URIs: http://deb.example/debian
Suites: sid
Components: main

Types: deb
URIs: http://deb.example/disabled
Suites: {CODENAME}
Enabled: no
Components: main

Types: deb-src
URIs: http://deb.example/only-sources
Suites: {CODENAME}
Components: main
"""
VENDOR_SOURCES = """\
Types: deb
URIs: http://vendor.example/repo
Suites: stable
Components: main
"""
# The deb-src twins of the entries for this release, in each format, and nothing else.
WRITTEN_LIST = f"""\
deb-src http://deb.example/debian {CODENAME} main contrib
deb-src [arch=amd64 signed-by=/usr/share/keyrings/example.gpg] http://deb.example/debian-security {CODENAME}-security main
deb-src http://deb.example/debian {CODENAME}-updates main
"""
WRITTEN_SOURCES = f"""\
Types: deb-src
URIs: http://deb.example/debian
Suites: {CODENAME} {CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.example/debian-security
Suites: {CODENAME}-security
Components: main

"""
# The security update of brotli is listed in the release's suite and its -security suite; curl's
# newest is an update whose files the mirror lacks, and which the -security suite does not list.
LISTINGS = [
    ("brotli", "1.0.9-2", CODENAME), ("brotli", "1.0.9-2+deb12u1", CODENAME),
    ("brotli", "1.0.9-2+deb12u1", f"{CODENAME}-security"),
    ("libzstd", "1.5.4+dfsg2-5", CODENAME),
    ("curl", "7.88.1-10+deb12u5", f"{CODENAME}-security"), ("curl", "7.88.1-10+deb12u15", CODENAME),
    ("curl", "7.88.1-10+deb12u16", CODENAME),
    ("icu", "72.1-3", CODENAME),
    ("qt6-base", "6.4.2+dfsg-9", CODENAME), ("qt6-base", QT_HOST, CODENAME),
    ("qt6-base", "6.4.2+dfsg-11", CODENAME),
]
UNSERVED = [("brotli", "1.0.9-2+deb12u1", CODENAME), ("curl", "7.88.1-10+deb12u16", CODENAME)]
CHOSEN = {"brotli": "1.0.9-2+deb12u1", "libzstd": "1.5.4+dfsg2-5", "curl": "7.88.1-10+deb12u15",
          "icu": "72.1-3", "qt6-base": QT_HOST}


class WindowsDeps(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("windows-deps")
        self.addCleanup(self.repo.cleanup)
        os.mkdir(self.repo.path("cmake"))
        shutil.copy2(os.path.join(SOURCE_DIR, "cmake", "toolchain-mingw-w64.cmake"),
                     self.repo.path("cmake"))
        for name, body in [("apt-get", APT_GET), ("apt-cache", APT_CACHE), ("dpkg-source", DPKG_SOURCE),
                           ("dpkg-query", DPKG_QUERY), ("cmake", CMAKE), ("make", MAKE),
                           ("ninja", "exit 0\n"), ("x86_64-w64-mingw32-gcc-posix", COMPILER),
                           ("x86_64-w64-mingw32-g++-posix", COMPILER)]:
            self.repo.fake(name, body)
        scratch = os.path.dirname(self.repo.root)
        self.cache = os.path.join(scratch, "cache", "quorvane-relays", "windows")
        self.etc = os.path.join(scratch, "etc")
        os.makedirs(os.path.join(self.etc, "sources.list.d"))
        self.apt_config = os.path.join(scratch, "apt.conf")
        with open(self.apt_config, "w", encoding="utf-8") as file:
            file.write(f'Dir::Etc::SourceList "{self.etc}/sources.list";\n'
                       f'Dir::Etc::SourceParts "{self.etc}/sources.list.d";\n')
        self.listings = os.path.join(scratch, "listings")
        self.write_machine_sources({"sources.list": SOURCES_LIST})
        self.set_listings(LISTINGS)
        self.env = {"HOME": os.path.join(scratch, "home"), "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
                    "APT_CONFIG": self.apt_config, "QUORVANE_WINDOWS_JOBS": "2",
                    "FAKE_LISTINGS": self.listings, "FAKE_QT_HOST": QT_HOST,
                    "FAKE_UNSERVED": " ".join(" ".join(listing) for listing in UNSERVED)}

    def write_machine_sources(self, files):
        """The machine's apt sources: sources.list and files in sources.list.d, by name."""
        for name, text in files.items():
            path = os.path.join(self.etc, name if name == "sources.list" else f"sources.list.d/{name}")
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)

    def set_listings(self, listings):
        with open(self.listings, "w", encoding="utf-8") as file:
            file.writelines(" ".join(listing) + "\n" for listing in listings)

    def machine_files(self):
        """Every file under the machine's apt directory, with its bytes and time."""
        files = {}
        for directory, _, names in os.walk(self.etc):
            for name in names:
                path = os.path.join(directory, name)
                with open(path, "rb") as file:
                    files[path] = (file.read(), os.stat(path).st_mtime_ns)
        return files

    def run_recipe(self, **env):
        if os.path.exists(self.repo.calls):
            os.remove(self.repo.calls)
        return self.repo.run("windows-deps", {**self.env, **env})

    def built_prefix(self, run):
        self.assertEqual(run.returncode, 0, run.stderr)
        prefix = run.stdout.strip()
        self.assertRegex(prefix, "^" + re.escape(self.cache) + "/[0-9a-f]{16}$")
        return prefix

    def calls(self, kind):
        return [call for call in self.repo.recorded_calls() if call.startswith(kind)]

    def read(self, *parts):
        with open(os.path.join(*parts), encoding="utf-8") as file:
            return file.read()

    def test_the_deb_src_entries_are_the_twins_of_this_releases_entries_in_both_formats(self):
        self.write_machine_sources({"extra.list": EXTRA_LIST, "debian.sources": DEB822,
                                    "vendor.sources": VENDOR_SOURCES})
        before = self.machine_files()
        prefix = self.built_prefix(self.run_recipe())
        self.assertTrue(os.path.isdir(prefix))
        apt_dir = os.path.join(self.cache, "apt")
        self.assertEqual(self.read(apt_dir, "sources.list"), WRITTEN_LIST)
        self.assertEqual(self.read(apt_dir, "sources.list.d", "debian.sources"), WRITTEN_SOURCES)
        self.assertEqual(self.machine_files(), before)
        # Every apt-get call reads those and keeps its lists and downloads under the cache.
        with open(self.repo.calls + ".options", encoding="utf-8") as file:
            options = file.read().splitlines()
        self.assertGreater(len(options), 1)
        for call in options:
            with self.subTest(call=call):
                self.assertIn(f" Dir::Etc::SourceList={apt_dir}/sources.list ", call + " ")
                self.assertIn(f" Dir::Etc::SourceParts={apt_dir}/sources.list.d ", call + " ")
                self.assertIn(f" Dir::State::Lists={apt_dir}/lists ", call + " ")
                self.assertIn(f" Dir::Cache={apt_dir}/cache ", call + " ")

    def test_the_entries_are_rewritten_only_when_the_machines_change(self):
        self.built_prefix(self.run_recipe())
        written = os.path.join(self.cache, "apt", "sources.list")
        os.utime(written, ns=(1, 1))
        self.built_prefix(self.run_recipe())
        self.assertEqual(os.stat(written).st_mtime_ns, 1)
        # The indices were fetched once, on the first run.
        self.assertEqual(self.calls("apt-get update"), [])
        self.write_machine_sources({"extra.list": EXTRA_LIST})
        self.built_prefix(self.run_recipe())
        self.assertEqual(self.read(written), WRITTEN_LIST)
        self.assertEqual(self.calls("apt-get update"), ["apt-get update"])

    def test_without_entries_for_this_release_nothing_is_fetched(self):
        self.write_machine_sources({"sources.list": "deb http://deb.example/debian sid main\n",
                                    "vendor.sources": VENDOR_SOURCES})
        run = self.run_recipe()
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"no Debian entries for {CODENAME} in {self.etc}/sources.list or "
                      f"{self.etc}/sources.list.d", run.stderr)
        self.assertEqual(self.repo.recorded_calls(), [])

    def test_each_package_comes_from_the_newest_version_an_archive_serves(self):
        prefix = self.built_prefix(self.run_recipe())
        self.assertEqual(self.read(prefix, "quorvane-windows-deps"),
                         "".join(f"{package} {CHOSEN[package]}\n"
                                 for package in ["curl", "icu", "qt6-base", "brotli", "libzstd"]))
        # brotli's update: from the release's suite, whose mirror lacks it, then from -security.
        # curl's newest has no other suite, so the one before it is taken; qtbase is the host's.
        self.assertEqual(self.calls("apt-get source"), [
            f"apt-get source curl/{CODENAME}", "apt-get source curl=7.88.1-10+deb12u15",
            "apt-get source icu/" + CODENAME, f"apt-get source brotli/{CODENAME}",
            f"apt-get source brotli/{CODENAME}-security", f"apt-get source libzstd/{CODENAME}",
            f"apt-get source qt6-base={QT_HOST}"])
        # Each build (named after its directory) installed into the prefix.
        for build in ["brotli", "zstd", "curl", "icu", "qtbase"]:
            with self.subTest(build=build):
                self.assertEqual(self.read(prefix, "bin", f"{build}.dll"), f"{build}\n")
        self.assertIn("-security", self.read(self.cache, "sources", f"brotli_{CHOSEN['brotli']}",
                                              f"brotli_{CHOSEN['brotli']}.dsc"))
        # What was built is in the prefix alone; the work directory is gone.
        self.assertEqual(sorted(os.listdir(self.cache)), sorted(["apt", "logs", "sources",
                                                                 os.path.basename(prefix)]))

    def test_the_builds_keep_their_temporary_files_in_the_work_directory(self):
        run = self.run_recipe(FAKE_FAIL_BUILD="qtbase")
        self.assertEqual(run.returncode, 1)
        key = re.search(r"Building the Windows libraries into \S+/([0-9a-f]{16}) ", run.stderr).group(1)
        with open(self.repo.calls + ".tmpdir", encoding="utf-8") as file:
            seen = file.read().splitlines()
        # Configure, build and install of brotli, zstd, curl and qtbase's configure and build.
        self.assertEqual(seen, [os.path.join(self.cache, f"work-{key}", "tmp")] * 11)

    def test_a_host_qt_the_archive_does_not_list_is_refused(self):
        run = self.run_recipe(FAKE_QT_HOST="6.4.2+dfsg-8")
        self.assertEqual(run.returncode, 1)
        self.assertIn("have no package qt6-base of version 6.4.2+dfsg-8", run.stderr)
        self.assertEqual(self.calls("dpkg-source"), [])

    def test_a_package_no_archive_serves_fails_with_what_apt_get_said(self):
        self.set_listings(LISTINGS + [("icu", "72.1-3", f"{CODENAME}-security")])
        unserved = UNSERVED + [("icu", "72.1-3", CODENAME), ("icu", "72.1-3", f"{CODENAME}-security")]
        run = self.run_recipe(FAKE_UNSERVED=" ".join(" ".join(listing) for listing in unserved))
        self.assertEqual(run.returncode, 1)
        self.assertIn("could not download the sources of icu (72.1-3)", run.stderr)
        for suite in [CODENAME, f"{CODENAME}-security"]:
            self.assertIn(f"pool/icu 72.1-3 ({suite})  404  Not Found", run.stderr)
        self.assertEqual(self.calls("dpkg-source"), [])

    def test_the_key_changes_with_a_source_version_the_recipe_or_the_compiler(self):
        first = self.built_prefix(self.run_recipe())
        self.assertEqual(self.built_prefix(self.run_recipe()), first)

        def newer_icu():
            self.set_listings(LISTINGS + [("icu", "72.1-3+deb12u1", f"{CODENAME}-security")])

        def edited_recipe():
            with open(self.repo.path("scripts", "windows-deps"), "a", encoding="utf-8") as file:
                file.write("# a changed line\n")

        def edited_toolchain():
            with open(self.repo.path("cmake", "toolchain-mingw-w64.cmake"), "a", encoding="utf-8") as file:
                file.write("# a changed line\n")

        keys = {first}
        for label, change, env in [("a newer source", newer_icu, {}),
                                   ("the recipe", edited_recipe, {}),
                                   ("the toolchain file", edited_toolchain, {}),
                                   ("the compiler", lambda: None, {"FAKE_GCC_VERSION": "14-posix"})]:
            with self.subTest(label):
                change()
                prefix = self.built_prefix(self.run_recipe(**env))
                self.assertNotIn(prefix, keys)
                keys.add(prefix)
                self.assertEqual(len(self.calls("cmake --install")), 4, self.repo.recorded_calls())

    def test_a_present_prefix_is_used_without_building(self):
        prefix = self.built_prefix(self.run_recipe())
        os.remove(os.path.join(prefix, "bin", "curl.dll"))
        run = self.run_recipe()
        self.assertEqual(self.built_prefix(run), prefix)
        self.assertEqual([call for call in self.repo.recorded_calls()
                          if not call.startswith("apt-get source")], [])
        self.assertEqual(run.stderr, "")
        self.assertFalse(os.path.exists(os.path.join(prefix, "bin", "curl.dll")))

    def test_a_failing_build_leaves_no_prefix_and_shows_the_end_of_its_log(self):
        for failing, built_before in [("curl", ["brotli", "zstd"]), ("icu", ["brotli", "zstd", "curl"])]:
            with self.subTest(failing=failing):
                run = self.run_recipe(FAKE_FAIL_BUILD=failing)
                self.assertEqual(run.returncode, 1)
                prefix = re.search(r"Building the Windows libraries into (\S+) ", run.stderr).group(1)
                self.assertFalse(os.path.exists(prefix))
                log = os.path.join(self.cache, "logs", os.path.basename(prefix), f"{failing}.log")
                self.assertIn(f"building {failing} failed; the end of its log is above, all of it in {log}",
                              run.stderr)
                shown = run.stderr.splitlines()
                self.assertIn(f"error: {failing} broke", shown)
                self.assertIn("chatter 100", shown)
                self.assertNotIn("chatter 1", shown)
                self.assertIn("chatter 1", self.read(log).splitlines())
                self.assertEqual(self.calls("cmake --install"),
                                 [f"cmake --install {name}" for name in built_before])
                # qtbase, after them all, never started.
                self.assertNotIn("dpkg-source qt6-base_6.4.2+dfsg-10.dsc", self.repo.recorded_calls())
        # The next run builds the whole prefix under the same key.
        built = self.built_prefix(self.run_recipe())
        self.assertEqual(built, prefix)
        self.assertEqual(self.read(built, "bin", "icu.dll"), "icu\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
