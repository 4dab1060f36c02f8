#!/usr/bin/python3
"""Tests of the case tables' program (tables.py) on small tables of their own, under the
real tables' headers (where the tags and fault words are listed): each fault a table can
have is refused, and a runner gets its cases as it asks for them.

usage: tables_test.py"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "tables.py")


def header(name):
    """The comment lines of the real table NAME above its first row."""
    lines = []
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                break
            lines.append(line)
    return "".join(lines)


CASES = [
    "SOUND | | CAR.3d=sample | CAR | 0 | M1 - M4 CAR.3d M5 60 M9 - | CAR.3d=turned",
]
FAULTS = [
    "WRITE | | write-fails | sample | 1 | M1 - M4 * M8 0 M10 - | sample",
]
SECTIONS = ["[shim]", "write-fails = stores=0,EIO"]


class Tables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.fixtures = os.path.join(self.dir.name, "fixtures")
        os.mkdir(self.fixtures)
        for name in ("sample", "turned", "big"):
            with open(os.path.join(self.fixtures, name), "wb") as f:
                f.write(name.encode())

    def tearDown(self):
        self.dir.cleanup()

    def run_program(self, args, cases=CASES, faults=FAULTS, sections=SECTIONS, stdin=None):
        with open(os.path.join(self.dir.name, "cases.txt"), "w", encoding="utf-8") as f:
            f.write(header("cases.txt") + "\n".join(cases) + "\n")
        with open(os.path.join(self.dir.name, "faults.txt"), "w", encoding="utf-8") as f:
            f.write(header("faults.txt") + "\n".join(faults) + "\n\n" + "\n".join(sections) + "\n")
        command = [sys.executable, PROGRAM, args[0], "--tables", self.dir.name, "--fixtures", self.fixtures] + args[1:]
        return subprocess.run(command, input=stdin, capture_output=True)

    def stream(self, *args, **tables):
        """The cases of the stream, each a list of (key, value)."""
        run = self.run_program(["stream"] + list(args), **tables)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        cases, fields = [], []
        for part in run.stdout.split(b"\0")[:-1]:
            if part:
                key, _, value = part.partition(b"=")
                fields.append((key.decode(), value))
            else:
                cases.append(fields)
                fields = []
        self.assertEqual(fields, [], "a case not ended by an empty field")
        return cases

    def test_the_small_tables_read(self):
        run = self.run_program(["check"])
        self.assertEqual((run.returncode, run.stderr), (0, b""))

    def test_every_fault_of_a_table_is_refused(self):
        sound = "| | CAR.3d=sample | CAR | 0 | M1 - M4 CAR.3d | CAR.3d=turned"
        rows = [
            # what, the tables (cases, faults, sections), what the refusal says
            ("a tag no header lists", {"cases": ["SOUND | scren " + sound[2:]]}, "the tag scren"),
            ("a fault case's tag no header lists", {"faults": ["WRITE | lfn readbak | write-fails | sample | 1 | M1 - | sample"]},
             "the tag readbak"),
            ("a fault word no header lists", {"faults": ["WRITE | | write-fail | sample | 1 | M1 - | sample"]},
             "the fault word write-fail"),
            ("a mapped fault word no header lists", {"sections": SECTIONS + ["disk-ful:% = space=%,EIO"]}, "maps disk-ful:%"),
            ("a fault case no injector makes", {"faults": FAULTS + ["FLUSH | | flush-fails:1 | big | 1 | M1 - | big"]},
             "FLUSH: no injector's section makes flush-fails:1"),
            ("a fixture before that is not made", {"cases": ["SOUND | | CAR.3d=sampel | CAR | 0 | M1 - | CAR.3d=turned"]},
             "no fixture sampel"),
            ("a fixture after that is not made", {"cases": ["SOUND | | CAR.3d=sample | CAR | 0 | M1 - | CAR.3d=tunred"]},
             "no fixture tunred"),
            ("a fault case's model that is not made", {"faults": ["WRITE | | write-fails | smaple | 1 | M1 - | sample"]},
             "no fixture smaple"),
            ("a mark before that is none", {"cases": ["SOUND | | CAR.3d=sample+olde | CAR | 0 | M1 - |"]}, "no mark +olde"),
            ("a mark after that is none", {"cases": ["SOUND | | CAR.3d=sample | CAR | 0 | M1 - | CAR.3d=turned+ro"]},
             "no mark +ro after"),
            ("a file that is no NAME=WHAT", {"cases": ["SOUND | | CAR.3d | CAR | 0 | M1 - |"]}, "CAR.3d is no NAME=WHAT"),
            ("an ID twice", {"cases": ["SOUND " + sound, "SOUND " + sound]}, "the ID SOUND again"),
            ("an ID of both tables", {"cases": ["WRITE " + sound]}, "the ID WRITE again"),
            ("an ID that is not capitals", {"cases": ["Sound " + sound]}, "the ID 'Sound'"),
            ("an ID of 9 characters", {"cases": ["SOUNDFILE " + sound]}, "the ID 'SOUNDFILE'"),
            ("a backslash that starts no escape", {"cases": ["SOUND | | CAR.3d=sample | C\\qAR | 0 | M1 - |"]},
             "a backslash that starts no escape"),
            ("\\x with one digit", {"cases": ["SOUND | | CAR.3d=sample | C\\x4 | 0 | M1 - |"]},
             "a backslash that starts no escape"),
            ("a NUL byte", {"cases": ["SOUND | | C\\x00R.3d=sample | CAR | 0 | M1 - |"]}, "\\x00"),
            ("a surrogate", {"cases": ["SOUND | | CAR.3d=sample | C\\ud800 | 0 | M1 - |"]}, "\\ud800 is no character"),
            ("a row of 6 fields", {"cases": ["SOUND | CAR.3d=sample | CAR | 0 | M1 - | CAR.3d=turned"]}, "6 fields, not 7"),
            ("a row of 8 fields", {"cases": ["SOUND | | | CAR.3d=sample | CAR | 0 | M1 - | CAR.3d=turned"]}, "8 fields, not 7"),
            ("a message that is none", {"cases": ["SOUND | | | CAR | 1 | M1 - M13 CAR.3d |"]}, "no message M13"),
            ("an argument to a message with no place for one", {"cases": ["SOUND | | | CAR | 1 | M1 x |"]},
             "M1 takes no argument"),
            ("a message without its argument", {"cases": ["SOUND | | | CAR | 1 | M1 - M3 |"]}, "no pairs"),
            ("the model's name in a case with no model", {"cases": ["SOUND | | | CAR | 1 | M1 - M3 * |"]},
             "* (the model's name) in a case with no model"),
            ("a status that is no number", {"cases": ["SOUND | | | CAR | one | M1 - |"]}, "the status 'one'"),
            ("a fault case's status that is none", {"faults": ["WRITE | | write-fails | sample | sig | M1 - | sample"]},
             "the status 'sig'"),
            ("a name that is no UTF-8, with no tag bytes", {"cases": ["LONE | | a\\x9bb.3d=sample | a\\x9bb.3d | 0 | M1 - |"]},
             "no UTF-8, and no tag bytes"),
            ("a fault word mapped twice", {"sections": SECTIONS + ["write-fails = stores=0,ENOSPC"]}, "maps write-fails twice"),
            ("a section twice", {"sections": SECTIONS + ["[shim]"]}, "a second section [shim]"),
            ("a mapping that is no FAULTS = PLAN", {"sections": SECTIONS + ["write-fails"]}, "no \"FAULTS = PLAN\""),
        ]
        for what, tables, said in rows:
            with self.subTest(what):
                run = self.run_program(["check"], **tables)
                self.assertEqual(run.returncode, 1)
                self.assertIn(said, run.stderr.decode())

    def test_a_runner_gets_its_cases_as_it_sees_them(self):
        cases = [
            "DIRDOT | | sub/car.3d=sample+old | sub/car x\\x41\\u00e9<n*3> \"\" | 0 | M1 - M4 sub/car.3d M5 60 | "
            "sub/car.3d=turned+old sub/CAR.3d=none",
        ]
        (case,) = self.stream("cases", "--separator", "\\", "--upper-names", "--encoding", "shift_jis", "--crlf", "yes",
                              cases=cases)
        self.assertEqual(case, [
            ("kind", b"case"), ("id", b"DIRDOT"), ("tags", b""), ("status", b"0"),
            ("want", "Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\r\n\r\n"
                     "ファイル 'sub\\car.3d' を処理します.\r\n60 バイト読み込みました.\r\n".encode("cp932")),
            ("arg", b"sub\\car"), ("arg", b"xA\xc3\xa9nnn"), ("arg", b""),
            ("make", b"sample old SUB/CAR.3D"),
            # +old and +new are left out for a runner without the tag mtime
            ("check", b"turned - sub/car.3d SUB/CAR.3D"), ("check", b"none - sub/CAR.3d SUB/CAR.3D"),
        ])
        (case,) = self.stream("cases", "--tags", "mtime", cases=cases)
        self.assertIn(("want", b"Facewend Version 0.00   Quarn\xe7\x94\xa8\xe3\x81\xae.3D\xe3\x83\x87\xe3\x83\xbc\xe3\x82"
                               b"\xbf\xe3\x81\xae\xe3\x83\x9d\xe3\x83\xaa\xe3\x82\xb4\xe3\x83\xb3\xe3\x82\x92\xe8\xa1\xa8"
                               b"\xe8\xa3\x8f\xe5\x8f\x8d\xe8\xbb\xa2\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99.\n\n\xe3\x83\x95"
                               b"\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab 'sub/car.3d' \xe3\x82\x92\xe5\x87\xa6\xe7\x90\x86"
                               b"\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99.\n60 \xe3\x83\x90\xe3\x82\xa4\xe3\x83\x88\xe8\xaa"
                               b"\xad\xe3\x81\xbf\xe8\xbe\xbc\xe3\x81\xbf\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f.\n"), case)
        self.assertIn(("check", b"turned old sub/car.3d sub/car.3d"), case)

    def test_a_case_on_a_screen_takes_the_screen_tags_and_text(self):
        cases = [
            "ONSCREEN | screen utf-8 | | x | 1 | M3 x.3d |",
            "UTF8     | utf-8 | | x | 1 | M3 x.3d |",
            "PLAIN    | | | x | 1 | M3 x.3d |",
        ]
        chosen = self.stream("cases", "--tags", "screen", "--screen-tags", "utf-8", "--encoding", "shift_jis", "--crlf",
                             "yes", "--screen-encoding", "utf-8", "--screen-crlf", "no", cases=cases)
        self.assertEqual([dict(c)["id"] for c in chosen], [b"ONSCREEN", b"PLAIN"])
        self.assertEqual(dict(chosen[0])["want"], "エラー : ファイル 'x.3d' をオープンできません.\n".encode())
        self.assertEqual(dict(chosen[1])["want"], "エラー : ファイル 'x.3d' をオープンできません.\r\n".encode("cp932"))

    def test_an_injector_makes_the_cases_its_section_has_every_word_of(self):
        faults = [
            "ONE   | | disk-full:20000 | big | 1 | M4 * | big",
            "BOTH  | | short:7 eintr | big | 0 | M4 * | -",
            "GROUP | | write-stores:20000 then-broken | big | 1 | M4 * | big",
            "NOT   | | write-stores:20000 read-fails | big | 1 | M4 * | big",
            "TAGGED | readback | eintr | big | signal | M4 * | big",
        ]
        sections = ["[shim]", "disk-full:% = space=%,ENOSPC %", "short:% = short=%", "eintr = eintr",
                    "write-stores:% = stores=%,EIO", "write-stores:20000 then-broken = broken=20000,EIO",
                    "[hook]", "read-fails = fail=3F,1,5", "write-stores:% = short=40,1,%"]
        chosen = self.stream("faults:shim", "--model", "{plan}-{id}.3d", faults=faults, sections=sections)
        self.assertEqual([(dict(c)["id"], dict(c)["plan"]) for c in chosen], [
            (b"ONE", b"space=20000,ENOSPC 20000"), (b"BOTH", b"short=7 eintr"), (b"GROUP", b"broken=20000,EIO")])
        self.assertEqual(dict(chosen[0])["name"], b"space=20000,ENOSPC 20000-ONE.3d")
        self.assertEqual(dict(chosen[0])["want"], "ファイル 'space=20000,ENOSPC 20000-ONE.3d' を処理します.\n".encode())
        self.assertEqual([dict(c)["after"] for c in chosen], [b"big", b"-", b"big"])
        # the model checked at the end, as the run names it, unless it may hold either
        self.assertEqual([dict(c).get("check") for c in chosen], [b"big - model space=20000,ENOSPC 20000-ONE.3d", None,
                                                                   b"big - model broken=20000,EIO-GROUP.3d"])
        chosen = self.stream("faults:shim", "--tags", "readback", "--upper-names", faults=faults, sections=sections)
        self.assertEqual([dict(c)["id"] for c in chosen][-1], b"TAGGED")
        self.assertEqual(dict(chosen[-1])["status"], b"signal")
        self.assertEqual(dict(chosen[-1])["name"], b"TAGGED.3d")
        self.assertEqual(dict(chosen[-1])["check"], b"big - model TAGGED.3D")

    def test_a_source_with_no_case_for_the_runner_is_refused(self):
        run = self.run_program(["stream", "cases", "--tags", "lock"], cases=["DIR | dir | | x | 1 | M1 - |"])
        self.assertEqual(run.returncode, 1)
        self.assertIn("not one case for this runner", run.stderr.decode())

    def test_a_runners_own_cases(self):
        own = "TAB | ver=3.30 fail=40,1,5 | T.3d=sample | T\\x09E<x*2>/F \"Q\" | 1 | M1 - M4 T.3d | T.3d=sample\n"
        (table, own_case) = self.stream("cases", "own:-", "--separator", "\\", stdin=own.encode())
        self.assertEqual(dict(own_case)["kind"], b"own")
        self.assertEqual(dict(own_case)["tail"], b'T\tExx\\F "Q"')
        self.assertEqual(dict(own_case)["plan"], b"ver=3.30 fail=40,1,5")
        self.assertNotIn("arg", dict(own_case))
        run = self.run_program(["stream", "own:-"], stdin=own.replace("TAB", "SOUND").encode())
        self.assertEqual(run.returncode, 1)
        self.assertIn("the ID SOUND again", run.stderr.decode())

    def test_the_page_gets_names_as_text(self):
        cases = ["RLO | screen | invoice\\u202ed3.exe=sample+old | invoice\\u202ed3.exe | 0 | M4 invoice?d3.exe | "
                 "invoice\\u202ed3.exe=turned+new"]
        run = self.run_program(["page", "--tags", "screen"], cases=cases)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(json.loads(run.stdout), [{
            "id": "RLO", "tags": ["screen"], "args": ["invoice\u202ed3.exe"],
            "before": [{"name": "invoice\u202ed3.exe", "what": "sample", "marks": ["old"]}],
            "after": [{"name": "invoice\u202ed3.exe", "what": "turned", "marks": ["new"]}],
            "status": 0, "output": "ファイル 'invoice?d3.exe' を処理します.\n"}])

    def test_the_real_tables_read(self):
        run = subprocess.run([sys.executable, PROGRAM, "check"], capture_output=True)
        self.assertEqual((run.returncode, run.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
