#!/usr/bin/python3
"""The one reader of the case tables, tests/cases.txt and tests/faults.txt (their headers
give the format), and of a runner's own cases in the same form. It checks them whole on
every call (unknown tags, fault words, fixtures, marks and messages, repeated IDs, bad
escapes, rows of the wrong number of fields, a row no injector can make) and hands a
runner the cases it has the tags for, escapes turned into bytes and the messages into the
exact text the runner must see, in its encoding and line ends.

usage: tables.py check [OPTIONS]              the tables checked, nothing printed
       tables.py messages                     M1..M12 as printf formats, each ended by NUL
       tables.py stream [OPTIONS] SOURCE...   the cases of each SOURCE, for tests/lib.sh
       tables.py page [OPTIONS]               the cases of cases.txt as JSON, for the page
SOURCE: cases (cases.txt), faults:SECTION (faults.txt's cases that injector makes, with
its plan), own:FILE (a runner's own cases, - for standard input:
"ID | plan | files before | command tail | status | messages | files after", the tail
taken whole).
OPTIONS: --tags TAGS, --screen-tags TAGS (what a case on a screen adds), --separator S,
--upper-names (file names made in capitals, as DOS makes them), --encoding utf-8|shift_jis,
--crlf yes|no, --screen-encoding E, --screen-crlf C, --fixtures DIR (each fixture a table
names must be a file there), --model PATTERN (a fault case's model file, {id} and {plan}
replaced; {id}.3d unless given), --tables DIR (where cases.txt and faults.txt are: this
program's folder unless given).

stream writes a case as fields, each "KEY=VALUE" and a NUL, and then an empty field: kind
(case, fault or own), id, tags, status (a number, or signal), want (the output), arg (one
a field, for a case), tail and plan (an own case's), faults, plan, model, name and after
(a fault case's: its words, the injector's plan, the fixture it starts as, its name in
the run, the fixture it ends as or -), make (a file before: "WHAT MARKS NAME") and check
(a file after: "WHAT MARKS LABEL NAME", LABEL as the table writes it, or "model" for a
fault case's model); MARKS are the +marks joined by +, or -; NAME the file's name on the
host, / between folders.
"""

import argparse
import json
import os
import re
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))

# The messages as the user reads them: the oracle of every end-to-end suite, typed here
# apart from the tool's own tables (tool/messages-*.cpp), which the suites' runs of the
# real binaries are compared with. %s is where a message takes its argument.
MESSAGES = {
    "M1": "Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n",
    "M2": "使い方 : FCW <filename>[.3d]\n",
    "M3": "エラー : ファイル '%s' をオープンできません.\n",
    "M4": "ファイル '%s' を処理します.\n",
    "M5": "%s バイト読み込みました.\n",
    "M6": "エラー: ファイルが壊れています.\n",
    "M7": "%s 個のポリゴンを表裏反転しました.\n",
    "M8": "%s バイト書き込みました.\n",
    "M9": "成功しました.\n",
    "M10": "ファイルを元に戻しました.\n",
    "M11": "エラー: ファイルを元に戻せませんでした.\n",
    "M12": "エラー : メモリが足りません.\n",
}

BEFORE_MARKS = {"old", "ro", "held"}
AFTER_MARKS = {"old", "new"}
ID_FORM = re.compile(r"[A-Z0-9]{1,8}")
ESCAPE = re.compile(r"\\x([0-9A-Fa-f]{2})|\\u([0-9A-Fa-f]{4})|\\\\|<(.)\*([0-9]+)>|\\")


class Problems:
    """What is wrong with the tables, each with the file and line it is on."""

    def __init__(self):
        self.found = []

    def add(self, where, text):
        self.found.append(f"{where}: {text}")

    def stop_if_any(self):
        if self.found:
            for line in self.found:
                print(line, file=sys.stderr)
            sys.exit(1)


problems = Problems()


def unescape(text, where):
    """TEXT with the tables' escapes turned into bytes: \\xHH a byte, \\uHHHH a character
    in UTF-8, \\\\ a backslash, <C*N> N copies of the character C."""
    out = bytearray()
    at = 0
    for m in ESCAPE.finditer(text):
        out += text[at:m.start()].encode()
        at = m.end()
        if m.group(1) is not None:
            byte = int(m.group(1), 16)
            if byte == 0:
                problems.add(where, f"{text}: \\x00, a byte no name or argument can hold")
            out.append(byte)
        elif m.group(2) is not None:
            code = int(m.group(2), 16)
            if code == 0 or 0xD800 <= code <= 0xDFFF:
                problems.add(where, f"{text}: \\u{m.group(2)} is no character a name can hold")
                continue
            out += chr(code).encode()
        elif m.group(0) == "\\\\":
            out += b"\\"
        elif m.group(3) is not None:
            out += (m.group(3) * int(m.group(4))).encode()
        else:
            problems.add(where, f"{text}: a backslash that starts no escape (\\xHH, \\uHHHH, \\\\)")
    out += text[at:].encode()
    return bytes(out)


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def read_lines(path):
    if path == "-":
        return sys.stdin.buffer.read().decode("utf-8").split("\n")
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


class Table:
    """A table's rows (each its line number and its fields, trimmed), its sections of
    mappings ({section: {key: (value, line)}}) and the comment lines above its first row."""

    def __init__(self, path, label, columns):
        self.label = label
        self.rows = []
        self.sections = {}
        self.header = []
        section = None
        for number, line in enumerate(read_lines(path), 1):
            where = f"{label}:{number}"
            if re.fullmatch(r"\s*(#.*)?", line):
                if not self.rows and not self.sections:
                    self.header.append(line)
                continue
            heading = re.fullmatch(r"\[([a-z0-9-]+)\]\s*", line)
            if heading:
                section = heading.group(1)
                if section in self.sections:
                    problems.add(where, f"a second section [{section}]")
                self.sections.setdefault(section, {})
            elif section is not None:
                if "=" not in line:
                    problems.add(where, f"in [{section}], a line that is no \"FAULTS = PLAN\"")
                    continue
                key, value = line.split("=", 1)
                key = " ".join(key.split())
                if key in self.sections[section]:
                    problems.add(where, f"[{section}] maps {key} twice")
                self.sections[section][key] = (value.strip(), number)
            else:
                fields = [f.strip() for f in line.split("|")]
                if len(fields) != columns:
                    problems.add(where, f"{len(fields)} fields, not {columns}: {line.strip()}")
                    continue
                self.rows.append((where, fields))


def header_block(header, start, end):
    """The comment lines of HEADER from the one matching START to the one before END."""
    block = []
    for line in header:
        if block and re.match(end, line):
            break
        if block or re.match(start, line):
            block.append(line)
    return block


def entry_words(block):
    """The words a header's list of entries names: those at an entry's start ("#   word  "),
    after "; " or ": " and followed by two blanks."""
    words = set()
    for line in block:
        for m in re.finditer(r"(?:^#   |;  |: )([a-z0-9][a-z0-9-]*)(?=  )", line):
            words.add(m.group(1))
    return words


def fault_words(header):
    words = set()
    for line in header_block(header, r"# The fault words:", r"#\s*$")[1:]:
        m = re.match(r"#   (\S+)  ", line)
        if m:
            words.add(m.group(1))
    return words


def known_fault(word, vocabulary, number_mark=False):
    """WORD is one of the header's fault words; a word whose part after : is in capitals
    there (disk-full:K, interrupt:SIG) takes any value there, and % in a mapping."""
    for known in vocabulary:
        if word == known:
            return True
        base, colon, value = known.partition(":")
        if colon and value.isupper() and word.startswith(base + ":"):
            given = word[len(base) + 1:]
            if re.fullmatch(r"[A-Za-z0-9]+", given) or (number_mark and given == "%"):
                return True
    return False


def find_plan(section, key):
    if key in section:
        return section[key][0]
    m = re.fullmatch(r"(\S+):([0-9]+)", key)
    if m and f"{m.group(1)}:%" in section:
        return section[f"{m.group(1)}:%"][0].replace("%", m.group(2))
    return None


def plan_for(section, words):
    """The plan of SECTION for the fault WORDS: the line for all of them at once, or one
    for each; None when one of them has none."""
    whole = find_plan(section, " ".join(words))
    if whole is not None:
        return whole
    parts = []
    for word in words:
        part = find_plan(section, word)
        if part is None:
            return None
        parts.append(part)
    return " ".join(parts)


class Runner:
    """What a runner has and how it wants its cases, from the command's options."""

    def __init__(self, options):
        self.tags = set(options.tags.split())
        self.screen_tags = set(options.screen_tags.split())
        self.separator = options.separator.encode()
        self.upper_names = options.upper_names
        self.encoding = options.encoding
        self.crlf = options.crlf == "yes"
        self.screen_encoding = options.screen_encoding or None
        self.screen_crlf = None if not options.screen_crlf else options.screen_crlf == "yes"
        self.fixtures = options.fixtures or None
        self.model = options.model
        self.tables = options.tables
        self.sources = options.sources

    def has(self, tags):
        have = set(self.tags)
        if "screen" in tags:
            have |= self.screen_tags
        return all(tag in have for tag in tags)

    def text(self, data, tags):
        """DATA (UTF-8, line feeds) as the runner sees it, for a case with TAGS."""
        encoding, crlf = self.encoding, self.crlf
        if "screen" in tags:
            encoding = self.screen_encoding or encoding
            crlf = self.crlf if self.screen_crlf is None else self.screen_crlf
        if encoding == "shift_jis":
            data = data.decode("utf-8").encode("cp932")
        if crlf:
            data = data.replace(b"\n", b"\r\n")
        return data

    def host_name(self, name):
        return name.upper() if self.upper_names else name


class Case:
    """A row, checked and with its escapes undone."""

    def __init__(self, kind, where, fields, vocabulary):
        self.kind = kind
        self.where = where
        self.id = fields[0]
        self.at = f"{where}: {self.id}"
        self.tags = fields[1].split() if kind != "own" else []
        self.plan = fields[1] if kind == "own" else ""
        self.faults = []
        self.model = self.after_model = ""
        self.args = []
        self.tail = b""
        self.before = []
        self.after = []
        self.fixtures = []
        if not ID_FORM.fullmatch(self.id):
            problems.add(where, f"the ID {self.id!r} is not capitals and digits, at most 8")
        for tag in self.tags:
            if tag not in vocabulary["tags"]:
                problems.add(where, f"{self.id}: the tag {tag} is none of the header's")
        if kind == "fault":
            self.faults = fields[2].split()
            self.model, self.status, self.after_model = fields[3], fields[4], fields[6]
            for word in self.faults:
                if not known_fault(word, vocabulary["faults"]):
                    problems.add(where, f"{self.id}: the fault word {word} is none of the header's")
            if not self.faults:
                problems.add(where, f"{self.id}: no fault word")
            self.fixture(self.model)
            if self.after_model != "-":
                self.fixture(self.after_model)
            if not re.fullmatch(r"[0-9]+|signal", self.status):
                problems.add(where, f"{self.id}: the status {self.status!r} is no number, nor signal")
        else:
            self.before = self.files(fields[2], BEFORE_MARKS, after=False)
            if kind == "case":
                for word in fields[3].split():
                    self.args.append(b"" if word == '""' else unescape(word, self.at))
            else:
                self.tail = unescape(fields[3], self.at)
            self.status = fields[4]
            self.after = self.files(fields[6], AFTER_MARKS, after=True)
            if not re.fullmatch(r"[0-9]+", self.status):
                problems.add(where, f"{self.id}: the status {self.status!r} is no number")
        self.messages = self.pairs(fields[5])
        names = self.args + [name for _, name, _, _ in self.before + self.after]
        names += [arg for _, arg in self.messages if isinstance(arg, bytes)]
        if "bytes" not in self.tags and kind == "case" and not all(is_utf8(n) for n in names):
            problems.add(where, f"{self.id}: a name that is no UTF-8, and no tag bytes")

    def fixture(self, name):
        if not re.fullmatch(r"[a-z0-9-]+", name):
            problems.add(self.where, f"{self.id}: {name!r} is no fixture's name")
        self.fixtures.append(name)

    def files(self, text, marks, after):
        items = []
        for item in text.split():
            if "=" not in item:
                problems.add(self.where, f"{self.id}: {item} is no NAME=WHAT")
                continue
            label, what = item.split("=", 1)
            what, *given = what.split("+")
            for mark in given:
                if mark not in marks:
                    problems.add(self.where, f"{self.id}: {item}: no mark +{mark} {'after' if after else 'before'} a run")
            if after and what != "none":
                self.fixture(what)
            elif not after and what not in ("dir", "fifo") and not what.startswith("link:"):
                self.fixture(what)
            items.append((what, unescape(label, self.at), given, label))
        return items

    def pairs(self, text):
        words = text.split()
        pairs = []
        if len(words) % 2:
            problems.add(self.where, f"{self.id}: the messages are no pairs of a message and its argument")
            return pairs
        for message, arg in zip(words[0::2], words[1::2]):
            if message not in MESSAGES:
                problems.add(self.where, f"{self.id}: no message {message} (M1 to M12)")
                continue
            if arg == "-":
                pairs.append((message, b""))
            elif arg == "*":
                if self.kind != "fault":
                    problems.add(self.where, f"{self.id}: * (the model's name) in a case with no model")
                pairs.append((message, None))
            else:
                if "%s" not in MESSAGES[message]:
                    problems.add(self.where, f"{self.id}: {message} takes no argument, but is given {arg}")
                pairs.append((message, unescape(arg, self.at)))
        return pairs

    def output(self, runner, model_name=b""):
        """The text the case must print, as RUNNER sees it."""
        data = b""
        for message, arg in self.messages:
            if arg is None:
                arg = model_name
            else:
                arg = arg.replace(b"/", runner.separator)
            data += MESSAGES[message].encode().replace(b"%s", arg)
        try:
            return runner.text(data, self.tags)
        except UnicodeError:
            problems.add(self.where, f"{self.id}: its messages do not go into {runner.encoding}")
            problems.stop_if_any()



def load(runner, own=None):
    """Both tables (and a runner's own cases), read and checked: the rows of each as
    cases, the sections of faults.txt."""
    folder = "tests" if runner.tables == TESTS else runner.tables
    cases_table = Table(os.path.join(runner.tables, "cases.txt"), f"{folder}/cases.txt", 7)
    faults_table = Table(os.path.join(runner.tables, "faults.txt"), f"{folder}/faults.txt", 7)
    tags = entry_words(header_block(cases_table.header, r"# tags  ", r"# \S"))
    tags_faults = tags | entry_words(header_block(faults_table.header, r"# tags  ", r"# \S"))
    words = fault_words(faults_table.header)
    if not tags or not words:
        problems.add(f"{folder}/cases.txt", "no list of tags or of fault words found in the headers")
    cases = [Case("case", w, f, {"tags": tags}) for w, f in cases_table.rows]
    faults = [Case("fault", w, f, {"tags": tags_faults, "faults": words}) for w, f in faults_table.rows]
    own_cases = []
    if own is not None:
        own_table = Table(own, "the runner's own cases" if own == "-" else own, 7)
        own_cases = [Case("own", w, f, {"tags": set()}) for w, f in own_table.rows]
    seen = {}
    for case in cases + faults + own_cases:
        if case.id in seen:
            problems.add(case.where, f"the ID {case.id} again (first at {seen[case.id]})")
        seen.setdefault(case.id, case.where)
    sections = {name: section for name, section in faults_table.sections.items()}
    for name, section in sections.items():
        for key, (_, number) in section.items():
            for word in key.split():
                if not known_fault(word, words, number_mark=True):
                    problems.add(f"{folder}/faults.txt:{number}", f"[{name}] maps {word}, none of the header's fault words")
    for case in faults:
        if not any(plan_for(section, case.faults) is not None for section in sections.values()):
            problems.add(case.where, f"{case.id}: no injector's section makes {' '.join(case.faults)}")
    if runner.fixtures is not None:
        for case in cases + faults + own_cases:
            for name in case.fixtures:
                if not os.path.isfile(os.path.join(runner.fixtures, name)):
                    problems.add(case.where, f"{case.id}: no fixture {name} (in {runner.fixtures})")
    problems.stop_if_any()
    return cases, faults, own_cases, sections


def field(key, value):
    if isinstance(value, str):
        value = value.encode()
    if b"\0" in value:
        raise ValueError(f"a NUL in the field {key}")
    return key.encode() + b"=" + value + b"\0"


def marks_of(given):
    return "+".join(given) if given else "-"


def stream(runner):
    """The cases of each of the runner's sources, as fields (the module's doc says which)."""
    own_path = None
    for source in runner.sources:
        if source.startswith("own:"):
            own_path = source[4:]
    cases, faults, own_cases, sections = load(runner, own_path)
    out = bytearray()
    for source in runner.sources:
        if source == "cases":
            chosen = [(c, "") for c in cases if runner.has(c.tags)]
        elif source.startswith("faults:"):
            name = source[7:]
            if name not in sections:
                usage(f"faults.txt has no section [{name}]")
            chosen = [(c, plan_for(sections[name], c.faults)) for c in faults if runner.has(c.tags)]
            chosen = [(c, plan) for c, plan in chosen if plan is not None]
        elif source.startswith("own:"):
            chosen = [(c, c.plan) for c in own_cases]
        else:
            usage(f"no source {source}")
        if not chosen and not source.startswith("own:"):
            problems.add(source, "not one case for this runner (its tags: " + " ".join(sorted(runner.tags)) + ")")
            problems.stop_if_any()
        for case, plan in chosen:
            out += field("kind", case.kind) + field("id", case.id) + field("tags", " ".join(case.tags))
            out += field("status", case.status)
            if case.kind == "fault":
                name = runner.model.replace("{id}", case.id).replace("{plan}", plan).encode()
                out += field("want", case.output(runner, name)) + field("faults", " ".join(case.faults))
                out += field("plan", plan) + field("model", case.model) + field("name", name)
                out += field("after", case.after_model)
                if case.after_model != "-":
                    out += field("check", f"{case.after_model} - model ".encode() + runner.host_name(name))
            else:
                out += field("want", case.output(runner))
                for arg in case.args:
                    out += field("arg", arg.replace(b"/", runner.separator))
                if case.kind == "own":
                    out += field("tail", case.tail.replace(b"/", runner.separator)) + field("plan", plan)
                for what, name, given, _ in case.before:
                    out += field("make", f"{what} {marks_of(given)} ".encode() + runner.host_name(name))
                for what, name, given, label in case.after:
                    if "mtime" not in runner.tags:
                        given = []
                    out += field("check", f"{what} {marks_of(given)} {label} ".encode() + runner.host_name(name))
            out += b"\0"
    sys.stdout.buffer.write(out)


def page(runner):
    """The cases of cases.txt the page has the tags for, as JSON: the names as text."""
    def files(items):
        return [{"name": name.decode(), "what": what, "marks": given} for what, name, given, _ in items]

    cases = load(runner)[0]
    chosen = []
    for case in cases:
        if not runner.has(case.tags):
            continue
        chosen.append({"id": case.id, "tags": case.tags, "args": [a.decode() for a in case.args],
                       "before": files(case.before), "after": files(case.after), "status": int(case.status),
                       "output": case.output(runner).decode()})
    if not chosen:
        problems.add("page", "not one case for the page's tags: " + " ".join(sorted(runner.tags)))
        problems.stop_if_any()
    json.dump(chosen, sys.stdout, indent=1)
    print()


def messages():
    """M1..M12 as printf formats (a backslash doubled, a line feed as \\n), each ended by a
    NUL, for the suites' own checks."""
    out = b""
    for text in MESSAGES.values():
        out += text.replace("\\", "\\\\").replace("\n", "\\n").encode() + b"\0"
    sys.stdout.buffer.write(out)


def usage(why):
    print(f"tables.py: {why}", file=sys.stderr)
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    sys.exit(2)


def options(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.error = usage
    parser.add_argument("command", choices=["check", "messages", "stream", "page"])
    parser.add_argument("sources", nargs="*")
    parser.add_argument("--tags", default="")
    parser.add_argument("--screen-tags", default="")
    parser.add_argument("--separator", default="/")
    parser.add_argument("--upper-names", action="store_true")
    parser.add_argument("--encoding", choices=["utf-8", "shift_jis"], default="utf-8")
    parser.add_argument("--crlf", choices=["yes", "no"], default="no")
    parser.add_argument("--screen-encoding", choices=["utf-8", "shift_jis", ""], default="")
    parser.add_argument("--screen-crlf", choices=["yes", "no", ""], default="")
    parser.add_argument("--fixtures", default="")
    parser.add_argument("--model", default="{id}.3d")
    parser.add_argument("--tables", default=TESTS)
    return parser.parse_intermixed_args(argv)


def main(argv):
    given = options(argv)
    runner = Runner(given)
    if given.command == "check":
        load(runner)
    elif given.command == "messages":
        messages()
    elif given.command == "stream":
        stream(runner)
    else:
        page(runner)


if __name__ == "__main__":
    main(sys.argv[1:])
