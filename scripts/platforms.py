#!/usr/bin/env python3
"""What the scripts know of each platform, read from tests/<name>/platform.txt.

A platform is cmake/platform-<name>.cmake (what CMake builds: its sources, entry point,
encodings, toolchain, the program's options, its release builds' toolchains and
archives) and tests/<name>/platform.txt (what only the scripts need). scripts/test,
scripts/lint.sh, scripts/mutate.py and tests/reproducible.sh read the second through
this program; none of them runs CMake to learn a declaration.

A platform.txt has a section [platform] and a section [release <preset>] for each of
the platform's release builds, in the order of the fcw_release() calls of its cmake
file (the first is its default). Each key holds words, split as a shell splits them;
a value may go on over indented lines, and a line starting with # is a comment.

[platform]
  needs             the Debian packages its toolchain needs, each as package:probe,
                    the probe a command on the PATH or, starting with /, a file or a
                    glob (wasi-libc:/usr/lib/wasm32-wasi/libc.a for a package of
                    libraries); scripts/test installs what is missing
  test-needs        what its tested workflows need besides (emulators, test libraries)
  workflows         its tested workflow presets, which its suite runs in turn
  figures           a command its suite runs after them, which only prints
  mutant-workflows  the workflows a mutant of this platform is run against
                    (its workflows when not given)
  package-check     run by the package suite after the platform's first release
                    workflow: what a user installs
  package-needs     what that check needs besides the build
  lint              its workflow presets built with clang-tidy (lint-<name> when not
                    given)
  lint-needs        what those builds need besides the toolchain
  c-subset          folders of its sources in the subset of C and C++ (HACKING.md):
                    cppcheck leaves their C casts alone
  reuses            files of another platform's tests folder that its suites run, as
                    <platform>/<file> ("check" refuses a use that is not declared)
[release <preset>]
  needs             what this build's toolchain needs besides the platform's needs
  artefacts         what it leaves in build/<preset>/ that must be the same bytes from
                    one build to the next (the reproducible suite compares them)
  archive           its release archive's file, made by the target "archive" (as the
                    ARCHIVE of its fcw_release() names it; {version} is the project's
                    version)
  takes             files its archive takes from another platform's release build, as
                    <platform>/<file>: made by a build of that platform inside this one
                    (<platform>-build/), which must give the same bytes

usage: platforms.py                     the platforms, one a line
       platforms.py version             the project's version (CMakeLists.txt)
       platforms.py check               reads and checks every declaration
       platforms.py NAME KEY            a key of a platform's [platform], one word a
                                        line; also "releases" and "build-needs" (needs,
                                        the needs of every release, perl for an archive
                                        and the needs of each platform an archive takes
                                        a file from)
       platforms.py every KEY           that key of every platform, one word a line
       platforms.py releases            every release build of every platform
       platforms.py release PRESET KEY  a key of a release; "copies" gives each file
                                        it takes as HERE=THERE, both from the top
From Python: platforms.read() (or read(top)) gives a Declarations; its .platforms are
Platform objects, whose attributes are the keys with _ for -.
"""

import configparser
import json
import os
import re
import shlex
import sys
from dataclasses import dataclass, field

PLATFORM_KEYS = ("needs", "test-needs", "workflows", "figures", "mutant-workflows", "package-check",
                 "package-needs", "lint", "lint-needs", "c-subset", "reuses")
RELEASE_KEYS = ("needs", "artefacts", "archive", "takes")
# The other suites of scripts/test: a platform's suite has the platform's name.
OTHER_SUITES = ("package", "fuzz", "lint", "reproducible")


class DeclarationError(Exception):
    pass


@dataclass
class Release:
    preset: str
    needs: list = field(default_factory=list)
    artefacts: list = field(default_factory=list)
    archive: list = field(default_factory=list)
    takes: list = field(default_factory=list)


@dataclass
class Platform:
    name: str
    needs: list = field(default_factory=list)
    test_needs: list = field(default_factory=list)
    workflows: list = field(default_factory=list)
    figures: list = field(default_factory=list)
    mutant_workflows: list = field(default_factory=list)
    package_check: list = field(default_factory=list)
    package_needs: list = field(default_factory=list)
    lint: list = field(default_factory=list)
    lint_needs: list = field(default_factory=list)
    c_subset: list = field(default_factory=list)
    reuses: list = field(default_factory=list)
    releases: list = field(default_factory=list)
    build_needs: list = field(default_factory=list)


@dataclass
class Declarations:
    top: str
    version: str
    platforms: list

    def get(self, name):
        """The platform of that name, or None."""
        return next((p for p in self.platforms if p.name == name), None)

    def releases(self):
        return [r for p in self.platforms for r in p.releases]

    def release(self, preset):
        return next((r for r in self.releases() if r.preset == preset), None)

    def mutant_workflows(self, suite):
        """The workflows a mutant must fail for SUITE: none when it is not a platform."""
        p = self.get(suite)
        return list(p.mutant_workflows) if p else []

    def copies(self, release):
        """(here, there) for each file release's archive takes: its build's own copy and
        that platform's first release build's, both from the top."""
        pairs = []
        for entry in release.takes:
            other, file = entry.split("/", 1)
            there = self.get(other).releases[0].preset
            pairs.append((f"build/{release.preset}/{other}-build/{file}", f"build/{there}/{file}"))
        return pairs


def project_version(top):
    with open(os.path.join(top, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"^project\(fcw VERSION ([0-9.]+)", f.read(), re.M)
    if not m:
        raise DeclarationError("CMakeLists.txt: no project(fcw VERSION ...)")
    return m.group(1)


def words(where, text):
    try:
        return shlex.split(text, comments=False)
    except ValueError as e:
        raise DeclarationError(f"{where}: {e}") from None


def read_platform(top, name, version):
    path = os.path.join("tests", name, "platform.txt")
    parser = configparser.ConfigParser(interpolation=None, strict=True, empty_lines_in_values=False,
                                       default_section="\0")
    try:
        with open(os.path.join(top, path), encoding="utf-8") as f:
            parser.read_file(f, path)
    except FileNotFoundError:
        raise DeclarationError(f"{path}: missing (cmake/platform-{name}.cmake declares the platform {name})") from None
    except configparser.Error as e:
        raise DeclarationError(f"{path}: {e}") from None
    platform = Platform(name)
    for section in parser.sections():
        keys = parser[section]
        if section == "platform":
            allowed, into = PLATFORM_KEYS, platform
        elif re.fullmatch(r"release [a-z0-9][a-z0-9_-]*", section):
            allowed, into = RELEASE_KEYS, Release(section.split(" ", 1)[1])
            platform.releases.append(into)
        else:
            raise DeclarationError(f"{path}: [{section}]: a section is [platform] or [release <preset>]")
        for key in keys:
            if key not in allowed:
                raise DeclarationError(f"{path}: [{section}]: no key {key} (scripts/platforms.py says which there are)")
            setattr(into, key.replace("-", "_"), words(f"{path}: {key}", keys[key].replace("{version}", version)))
    if "platform" not in parser:
        raise DeclarationError(f"{path}: no [platform]")
    if not platform.workflows:
        raise DeclarationError(f"{path}: [platform] needs workflows")
    if not platform.releases:
        raise DeclarationError(f"{path}: no [release <preset>]")
    platform.mutant_workflows = platform.mutant_workflows or list(platform.workflows)
    platform.lint = platform.lint or [f"lint-{name}"]
    for r in platform.releases:
        if len(r.archive) > 1:
            raise DeclarationError(f"{path}: [release {r.preset}]: one archive, not {' '.join(r.archive)}")
    return platform


def add_build_needs(declarations):
    for p in declarations.platforms:
        needs = list(p.needs)
        for r in p.releases:
            needs += r.needs
            if r.archive:
                needs.append("perl:perl")
            for entry in r.takes:
                other = declarations.get(entry.split("/", 1)[0])
                if other is None or "/" not in entry:
                    raise DeclarationError(f"tests/{p.name}/platform.txt: takes {entry}: no <platform>/<file>")
                needs += other.needs
        p.build_needs = list(dict.fromkeys(needs))


def read(top=None):
    """Every platform's declarations: the platforms are the files cmake/platform-*.cmake,
    in the order of their names."""
    top = top or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    version = project_version(top)
    names = sorted(m.group(1) for f in os.listdir(os.path.join(top, "cmake"))
                   if (m := re.fullmatch(r"platform-(.*)\.cmake", f)))
    for name in names:
        if not re.fullmatch(r"[a-z][a-z0-9_]*", name):
            raise DeclarationError(f"cmake/platform-{name}.cmake: a platform's name is a word in lower case")
        # FCW_SUITES would choose both suites, and one log would overwrite the other.
        if name in OTHER_SUITES:
            raise DeclarationError(f"cmake/platform-{name}.cmake: '{name}' is the name of another suite of scripts/test")
    declarations = Declarations(top, version, [read_platform(top, name, version) for name in names])
    add_build_needs(declarations)
    return declarations


def workflow_presets(top):
    with open(os.path.join(top, "CMakePresets.json"), encoding="utf-8") as f:
        return {w["name"] for w in json.load(f).get("workflowPresets", [])}


def cmake_releases(top, name):
    with open(os.path.join(top, "cmake", f"platform-{name}.cmake"), encoding="utf-8") as f:
        return re.findall(r"^fcw_release\(([A-Za-z0-9_-]+)", f.read(), re.M)


def uses_of_other_tests(top, platform, names):
    """<platform>/<file> for each file of another platform's tests folder that a line of
    this platform's tests folder names, comments left aside."""
    here = os.path.join(top, "tests", platform.name)
    others = [n for n in names if n != platform.name]
    pattern = re.compile(r"/(" + "|".join(map(re.escape, others)) + r")/([A-Za-z0-9_.-]+)") if others else None
    found = set()
    for folder, _, files in os.walk(here):
        if "node_modules" in folder:
            continue
        for file in files:
            try:
                with open(os.path.join(folder, file), encoding="utf-8") as f:
                    text = f.read()
            except (UnicodeDecodeError, OSError):
                continue
            for line in text.splitlines():
                if not pattern or line.lstrip().startswith(("#", ";", "//", "/*", "*")):
                    continue
                for m in pattern.finditer(line):
                    if os.path.isfile(os.path.join(top, "tests", m.group(1), m.group(2))):
                        found.add(f"{m.group(1)}/{m.group(2)}")
    return found


def check(declarations):
    """What reading alone does not catch: presets that do not exist, release builds that
    the cmake file and platform.txt name differently, reuse that is not declared."""
    top = declarations.top
    problems = []
    presets = workflow_presets(top)
    seen = {}
    names = [p.name for p in declarations.platforms]
    for p in declarations.platforms:
        path = f"tests/{p.name}/platform.txt"
        releases = [r.preset for r in p.releases]
        for preset in dict.fromkeys(p.workflows + p.mutant_workflows + p.lint + releases):
            if preset not in presets:
                problems.append(f"{path}: {preset}: CMakePresets.json has no such workflow preset")
        in_cmake = cmake_releases(top, p.name)
        if in_cmake != releases:
            problems.append(f"{path}: the release builds are {' '.join(releases)}; "
                            f"cmake/platform-{p.name}.cmake's fcw_release() calls name {' '.join(in_cmake)}")
        for preset in releases:
            if preset in seen:
                problems.append(f"{path}: [release {preset}]: the {seen[preset]} platform has a release build of that name")
            seen[preset] = p.name
        for pair in p.needs + p.test_needs + p.package_needs + p.lint_needs + [n for r in p.releases for n in r.needs]:
            if not re.fullmatch(r"[a-z0-9][a-z0-9.+-]*:.+", pair):
                problems.append(f"{path}: {pair}: a need is package:probe")
        for folder in p.c_subset:
            if not os.path.isdir(os.path.join(top, folder)):
                problems.append(f"{path}: c-subset: no folder {folder}")
        used = uses_of_other_tests(top, p, names)
        for entry in sorted(used - set(p.reuses)):
            problems.append(f"{path}: tests/{p.name}/ uses tests/{entry}: say so in reuses")
        for entry in sorted(set(p.reuses) - used):
            problems.append(f"{path}: reuses {entry}, which nothing in tests/{p.name}/ uses")
    return problems


def main(argv):
    try:
        d = read()
        if not argv or argv == ["list"]:
            out = [p.name for p in d.platforms]
        elif argv == ["version"]:
            out = [d.version]
        elif argv == ["check"]:
            problems = check(d)
            for problem in problems:
                print(problem, file=sys.stderr)
            return 1 if problems else 0
        elif argv == ["releases"]:
            out = [r.preset for r in d.releases()]
        elif len(argv) == 2 and argv[0] == "every":
            out = [w for p in d.platforms for w in platform_key(p, argv[1])]
        elif len(argv) == 3 and argv[0] == "release":
            release = d.release(argv[1])
            if release is None:
                raise DeclarationError(f"no platform has a release build {argv[1]}")
            if argv[2] == "copies":
                out = [f"{here}={there}" for here, there in d.copies(release)]
            elif argv[2] in RELEASE_KEYS:
                out = getattr(release, argv[2])
            else:
                raise DeclarationError(f"a release build has no key {argv[2]}")
        elif len(argv) == 2:
            platform = d.get(argv[0])
            if platform is None:
                raise DeclarationError(f"there is no platform {argv[0]}")
            out = platform_key(platform, argv[1])
        else:
            print(__doc__.split("usage: ", 1)[1].split("From Python", 1)[0], file=sys.stderr, end="")
            return 2
    except DeclarationError as e:
        print(f"platforms.py: {e}", file=sys.stderr)
        return 1
    for word in out:
        print(word)
    return 0


def platform_key(platform, key):
    if key == "releases":
        return [r.preset for r in platform.releases]
    if key in PLATFORM_KEYS or key == "build-needs":
        return getattr(platform, key.replace("-", "_"))
    raise DeclarationError(f"a platform has no key {key}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
