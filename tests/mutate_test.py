#!/usr/bin/python3
"""Tests of scripts/mutate.py: its list read and checked, each mutant's result told apart
(killed, survived, does not build) with the file put back, and the platforms' mutant
workflows found in their declarations.

usage: mutate_test.py"""

import contextlib
import glob
import importlib.util
import io
import json
import os
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ left in the sources
found = importlib.util.spec_from_file_location("mutate", os.path.join(TOP, "scripts", "mutate.py"))
mutate = importlib.util.module_from_spec(found)
found.loader.exec_module(mutate)


class Mutate(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.top = self.dir.name
        os.mkdir(os.path.join(self.top, "tool"))
        with open(os.path.join(self.top, "tool", "a.cpp"), "w", encoding="utf-8") as f:
            f.write("int a()\n{\n    return once;\n}\nint b() { return twice + twice; }\n")

    def tearDown(self):
        self.dir.cleanup()

    def read(self, text):
        path = os.path.join(self.top, "mutants.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return mutate.read_list(path)

    def test_blocks_read_with_their_texts(self):
        mutants, errors = self.read("# a comment\n\n@ tool/a.cpp posix dos\n- {\n-     return once;\n+ {\n+\n"
                                    "@ tool/a.cpp posix = the same either way, says why\n-   return once;\n+ return once;\n")
        self.assertEqual(errors, [])
        self.assertEqual([(m.file, m.suites, m.reason) for m in mutants],
                         [("tool/a.cpp", ["posix", "dos"], None), ("tool/a.cpp", ["posix"], "the same either way, says why")])
        self.assertEqual((mutants[0].old, mutants[0].new), ("{\n    return once;", "{\n"))
        self.assertEqual((mutants[1].old, mutants[1].new), ("  return once;", "return once;"))

    def test_a_build_files_mutant_and_the_next_build_from_nothing(self):
        os.mkdir(os.path.join(self.top, "cmake"))
        with open(os.path.join(self.top, "cmake", "x.cmake"), "w", encoding="utf-8") as f:
            f.write("set(a once)\n")
        mutants, _ = self.read("@ tool/a.cpp posix\n- once\n+ 0\n@ cmake/x.cmake posix\n- once\n+ 0\n"
                               "@ tool/a.cpp posix\n- once\n+ 0\n@ tool/a.cpp posix\n- once\n+ 0\n")
        commands = []

        def run(command, cwd, log):
            commands.append(command)
            open(log, "w", encoding="utf-8").close()
            return command[0] == "cmake"  # builds, and a test fails: killed

        real, mutate.run = mutate.run, run
        try:
            for m in mutants:
                mutate.run_mutant(m, self.top, {"posix": ["ci-release"]}, self.top)
        finally:
            mutate.run = real
        configures = [c for c in commands if c[:2] == ["cmake", "--preset"]]
        builds = [c for c in commands if c[:2] == ["cmake", "--build"]]
        self.assertEqual(["--fresh" in c for c in configures], [False, True, True, False])
        self.assertEqual(["--clean-first" in c for c in builds], [False, True, True, False])

    def test_a_line_of_no_block_is_an_error(self):
        _, errors = self.read("@ tool/a.cpp posix\n- once\n+ x\nonce more\n")
        self.assertEqual(len(errors), 1)
        self.assertIn(":4: neither", errors[0])

    def test_each_mutant_whose_text_is_not_there_once_is_found(self):
        mutants, _ = self.read("@ tool/a.cpp posix\n- return once;\n+ return 0;\n"
                               "@ tool/a.cpp posix\n- return 1;\n+ return 0;\n"
                               "@ tool/a.cpp posix\n- twice\n+ 0\n"
                               "@ tool/b.cpp posix\n- once\n+ 0\n"
                               "@ tool/a.cpp posx\n- b()\n+ c()\n"
                               "@ tool/a.cpp posix\n+ 0\n")
        errors = mutate.check(mutants, "LIST", self.top, {"posix": ["ci-release"]})
        self.assertEqual(len(errors), 5, "\n".join(errors))
        for line, said in zip((4, 7, 10, 13, 16), ("found 0 times", "found 2 times", "No such file", "posx is no platform",
                                                   "no - line")):
            self.assertTrue(any(e.startswith(f"LIST:{line}:") and said in e for e in errors), f"{line}: {said}")

    def results_of(self, failing):
        """The result of one mutant whose run fails at the commands that FAILING names."""
        mutants, _ = self.read("@ tool/a.cpp posix\n-     return once;\n+     return 0;\n")
        seen = []

        def run(command, cwd, log=None):
            with open(os.path.join(self.top, "tool", "a.cpp"), encoding="utf-8") as f:
                seen.append("return 0;" in f.read())
            with open(log, "w", encoding="utf-8") as f:
                f.write("tool/a.cpp:3:5: error: it fails\n[  FAILED  ] A.Test\n")
            return not failing(command)

        kept = mutate.run
        mutate.run = run
        try:
            result = mutate.run_mutant(mutants[0], self.top, {"posix": ["ci-release", "ci-linux"]}, self.top)
        finally:
            mutate.run = kept
        with open(os.path.join(self.top, "tool", "a.cpp"), encoding="utf-8") as f:
            self.assertIn("return once;", f.read(), "the file is not put back")
        self.assertTrue(seen and all(seen), "a suite ran without the mutant")
        return result

    def test_a_mutant_that_does_not_build_is_no_kill(self):
        result, line = self.results_of(lambda command: command[:2] == ["cmake", "--build"])
        self.assertEqual(result, "does not build")
        self.assertIn("[ci-release: tool/a.cpp:3:5: error: it fails]", line)

    def test_a_mutant_a_test_fails_for_is_killed(self):
        result, line = self.results_of(lambda command: command[0] == "ctest")
        self.assertEqual(result, "killed")
        self.assertIn("by ci-release: [ FAILED ] A.Test", line)

    def test_a_mutant_every_suite_passes_with_survives(self):
        self.assertEqual(self.results_of(lambda command: False)[0], "survived")

    def test_the_counts_leave_out_the_mutants_that_do_not_build(self):
        m = mutate.Mutant(1, "tool/a.cpp", ["posix"], None)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            mutate.summary([(m, "killed", ""), (m, "survived", ""), (m, "does not build", ""), (m, "equivalent", "")])
        self.assertIn("tool/a.cpp                                 1 of   2 killed (50%), 1 does not build", out.getvalue())

    def test_every_platform_has_mutant_workflows_that_are_workflow_presets(self):
        found = mutate.platform_workflows(TOP)
        declared = sorted(os.path.basename(p)[9:-6] for p in glob.glob(os.path.join(TOP, "cmake", "platform-*.cmake")))
        self.assertEqual(sorted(found), declared)
        with open(os.path.join(TOP, "CMakePresets.json"), encoding="utf-8") as f:
            workflows = {p["name"] for p in json.load(f)["workflowPresets"]}
        for platform, presets in found.items():
            self.assertTrue(presets and set(presets) <= workflows, f"{platform}: {presets}")


if __name__ == "__main__":
    unittest.main()
