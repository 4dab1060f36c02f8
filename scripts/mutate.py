#!/usr/bin/python3
"""Mutation testing: each mutant of the list changes one piece of the code the way a real
fault would (a condition flipped, a check dropped, a result ignored), and the suites of
the platforms it touches must then fail. Prints one line a mutant and a count per file.
Not part of scripts/test: a run of the whole list takes hours (PATTERN narrows it).

usage: scripts/mutate.py [LIST] [PATTERN]   run the mutants (LIST: tests/mutants.txt;
                                            PATTERN: only those whose file matches it)
       scripts/mutate.py --check [LIST]     only check the list, in seconds: each mutant's
                                            text found exactly once in its file, its
                                            suites platforms (the lint suite runs this)
FCW_MUTATE_JOBS: workers (nproc / 3)

LIST holds blocks:
  @ FILE SUITE...          the file and the suites that must catch it (platforms, as
                           cmake/platform-*.cmake names them); "= REASON" after them
                           marks an equivalent mutant, or one no test here can show,
                           listed for the record and not run
  - TEXT                   the text to change, once in the file (lines of - are one text)
  + TEXT                   what it becomes (nothing after "+" deletes it)

A mutant is killed when a test of its suites fails; one that does not build with a
suite's preset is reported as such, and counted neither killed nor survived. The suites
are run once with no mutant first: when one fails then, no mutant is run.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def platform_workflows(top):
    """Each platform's mutant workflows, {platform: [preset, ...]}, from the platforms'
    declarations (tests/<name>/platform.txt, through scripts/platforms.py)."""
    sys.path.insert(0, os.path.join(top, "scripts"))
    import platforms  # pylint: disable=import-outside-toplevel

    try:
        declarations = platforms.read(top)
    except platforms.DeclarationError as error:
        sys.exit(f"the platforms' declarations do not read: {error}")
    return {p.name: declarations.mutant_workflows(p.name) for p in declarations.platforms}


class Mutant:
    def __init__(self, line, file, suites, reason):
        self.line = line
        self.file = file
        self.suites = suites
        self.reason = reason
        self.before = []
        self.after = []

    @property
    def old(self):
        return "\n".join(self.before)

    @property
    def new(self):
        return "\n".join(self.after)

    def label(self):
        return f"{self.file}: {self.before[0] if self.before else ''}"


def read_list(path):
    """The mutants of PATH; a line that is none of the list's is an error."""
    mutants = []
    errors = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if re.fullmatch(r"\s*(#.*)?", line):
                continue
            head = re.fullmatch(r"@ (\S+) ([^=]*?)\s*(?:= (.*))?", line)
            sign = re.fullmatch(r"([-+]) ?(.*)", line)
            if head:
                mutants.append(Mutant(number, head.group(1), head.group(2).split(), head.group(3)))
            elif sign and mutants:
                (mutants[-1].before if sign.group(1) == "-" else mutants[-1].after).append(sign.group(2))
            else:
                errors.append(f"{path}:{number}: neither \"@ FILE SUITE...\" nor a - or + line of a mutant")
    return mutants, errors


def check(mutants, path, top, workflows):
    """What is wrong with the mutants: a text not in its file exactly once, a suite that
    is no platform, a mutant with no text."""
    errors = []
    texts = {}
    for m in mutants:
        where = f"{path}:{m.line}: {m.label()}"
        if not m.before:
            errors.append(f"{where}: no - line")
            continue
        if not m.suites:
            errors.append(f"{where}: no suite")
        for suite in m.suites:
            if suite not in workflows:
                errors.append(f"{where}: {suite} is no platform ({' '.join(sorted(workflows))})")
        if m.file not in texts:
            try:
                with open(os.path.join(top, m.file), encoding="utf-8") as f:
                    texts[m.file] = f.read()
            except OSError as e:
                texts[m.file] = None
                errors.append(f"{where}: {e.strerror}")
        text = texts[m.file]
        if text is not None:
            found = text.count(m.old)
            if found != 1:
                errors.append(f"{where}: the text is found {found} times in the file, not once")
    return errors


def run(command, cwd, log=None):
    with open(log or os.devnull, "w") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode == 0


def first_lines(log, pattern, n):
    """The first N lines of LOG that match PATTERN, blanks squeezed, in at most 160
    characters."""
    with open(log, encoding="utf-8", errors="replace") as f:
        found = [line for line in f if re.match(pattern, line)][:n]
    return " ".join(" ".join(line.split()) for line in found)[:160]


def is_build_file(name):
    return os.path.basename(name) in ("CMakeLists.txt", "CMakePresets.json") or name.endswith(".cmake")


# The worker copies whose build folders a build file's mutant configured last.
cache_changed = set()


def run_mutant(m, src, workflows, logs):
    """Applies M in the worker's copy SRC, runs its suites' workflows, puts the file
    back; its result as a line."""
    path = os.path.join(src, m.file)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    if original.count(m.old) != 1:
        return "NOT FOUND", f"NOT FOUND   {m.label()}"
    with open(path, "w", encoding="utf-8") as f:
        f.write(original.replace(m.old, m.new, 1))
    result, why = "survived", ""
    # A build file's mutant may change a cached variable or what is built (a default the
    # cache already holds, or a file an earlier build left, would hide it; what it leaves
    # would reach the next mutant): its own build and the next one in this copy start
    # from an empty cache and nothing built.
    fresh = ["--fresh"] if src in cache_changed or is_build_file(m.file) else []
    if is_build_file(m.file):
        cache_changed.add(src)
    else:
        cache_changed.discard(src)
    try:
        for suite in m.suites:
            for preset in workflows[suite]:
                log = os.path.join(logs, f"{m.line}.{preset}.log")
                build = ["cmake", "--build", "--preset", preset] + (["--clean-first"] if fresh else [])
                if not (run(["cmake", "--preset", preset] + fresh, src, log) and run(build, src, log)):
                    result, why = "does not build", f"{preset}: " + first_lines(log, r".*error", 1).replace(src + os.sep, "")
                    break
                test_log = os.path.join(logs, f"{m.line}.{preset}.test.log")
                if not run(["ctest", "--output-on-failure", "--stop-on-failure", "--timeout", "600"],
                           os.path.join(src, "build", preset), test_log):
                    result, why = "killed", f"by {preset}: " + first_lines(test_log, r"FAIL|.*\*\*\*|\[  FAILED  \]", 3)
                    break
            if result != "survived":
                break
    finally:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)
    line = f"{result:<11} {m.label()} -> {m.after[0] if m.after else ''}"
    return result, line + (f"   [{why}]" if why else "")


def baseline(presets, into):
    """Builds and runs each of PRESETS on an unmutated copy of the sources, at once; the
    presets that fail, each with its first failures."""
    src = os.path.join(into, "src")
    os.makedirs(into)
    copy_sources(TOP, src)
    failing = []

    def one(preset):
        log = os.path.join(into, f"{preset}.log")
        if not (run(["cmake", "--preset", preset], src, log) and run(["cmake", "--build", "--preset", preset], src, log)):
            failing.append(f"{preset} does not build: " + first_lines(log, r".*error", 1))
        elif not run(["ctest", "--output-on-failure", "--timeout", "600"], os.path.join(src, "build", preset), log):
            failing.append(f"{preset} fails: " + first_lines(log, r"FAIL|.*\*\*\*|\[  FAILED  \]", 3))

    threads = [threading.Thread(target=one, args=(p,), daemon=True) for p in presets]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failing


def copy_sources(top, into):
    """The working tree's files (tracked, and new ones not ignored) into INTO."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=top,
                            capture_output=True, check=True).stdout
    for name in listed.decode().split("\0"):
        source = os.path.join(top, name)
        if not name or not os.path.lexists(source):
            continue
        os.makedirs(os.path.dirname(os.path.join(into, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(into, name), follow_symlinks=False)


def summary(results):
    """A count a file of the mutants killed among those run that built."""
    files = {}
    for m, result, _ in results:
        counts = files.setdefault(m.file, {"killed": 0, "survived": 0, "does not build": 0, "NOT FOUND": 0})
        if result in counts:
            counts[result] += 1
    total = {"killed": 0, "survived": 0, "does not build": 0, "NOT FOUND": 0}
    rows = sorted(files.items()) + [("all", total)]
    for name, counts in rows[:-1]:
        for key in total:
            total[key] += counts[key]
    for name, counts in rows:
        ran = counts["killed"] + counts["survived"]
        share = f"{100 * counts['killed'] / ran:.0f}%" if ran else "-"
        other = "".join(f", {counts[key]} {key.lower()}" for key in ("does not build", "NOT FOUND") if counts[key])
        print(f"{name:<40} {counts['killed']:3d} of {ran:3d} killed ({share}){other}")


def main(argv):
    checking = argv[:1] == ["--check"]
    if checking:
        argv = argv[1:]
    path = os.path.abspath(argv[0]) if argv else os.path.join(TOP, "tests", "mutants.txt")
    pattern = argv[1] if len(argv) > 1 else ""
    mutants, errors = read_list(path)
    mutants = [m for m in mutants if re.search(pattern, m.file)]
    workflows = platform_workflows(TOP)
    errors += check(mutants, path, TOP, workflows)
    if errors:
        print("\n".join(errors), file=sys.stderr)
        print(f"{path}: {len(errors)} to mend before mutants can run", file=sys.stderr)
        return 1
    if checking:
        print(f"mutants: all {len(mutants)} texts found once in their files")
        return 0

    jobs = int(os.environ.get("FCW_MUTATE_JOBS", 0)) or max(1, (os.cpu_count() or 3) // 3)
    work = tempfile.mkdtemp()
    results = []
    lock = threading.Lock()
    to_run = [m for m in mutants if m.reason is None]
    for m in mutants:
        if m.reason is not None:
            results.append((m, "equivalent", f"equivalent  {m.label()}  ({m.reason})"))
            print(results[-1][2], flush=True)

    # First the suites as they are, with no mutant: one that fails then would "kill" every
    # mutant (a table that does not read, an emulator that does not start).
    presets = sorted({p for m in to_run for suite in m.suites for p in workflows[suite]})
    failing = baseline(presets, os.path.join(work, "baseline"))
    if failing:
        print("\n".join(failing), file=sys.stderr)
        print("the suites fail with no mutant: nothing is run", file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)
        return 1

    # Each worker has its own copy of the sources and build folders, and takes every
    # jobs-th mutant.
    def worker(i):
        src = os.path.join(work, f"worker-{i}", "src")
        logs = os.path.join(work, f"worker-{i}", "logs")
        os.makedirs(logs)
        copy_sources(TOP, src)
        for m in to_run[i::jobs]:
            try:
                result, line = run_mutant(m, src, workflows, logs)
            except OSError as e:
                result, line = "error", f"error       {m.label()}: {e}"
            with lock:
                results.append((m, result, line))
                print(line, flush=True)

    try:
        threads = [threading.Thread(target=worker, args=(i,), daemon=True) for i in range(jobs)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print()
        for _, _, line in sorted(results, key=lambda r: (r[0].file, r[0].line)):
            print(line)
        print()
        summary(results)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all(result in ("killed", "equivalent") for _, result, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
