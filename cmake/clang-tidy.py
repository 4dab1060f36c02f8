#!/usr/bin/env python3
"""clang-tidy, with the flags of the build's compiler that clang does not know (a
platform's TIDY_DROP) taken out of the compile command it is given.

usage: clang-tidy.py [--drop=FLAG]... -- CLANG-TIDY [ARG]... SOURCE -- COMPILER [FLAG]...
(CMake's CMAKE_CXX_CLANG_TIDY runs it so, adding the source and the compile command.)
"""
import os
import sys


def main(argv):
    drop = set()
    while argv and argv[0].startswith("--drop="):
        drop.add(argv.pop(0)[len("--drop="):])
    if argv[:1] != ["--"] or "--" not in argv[1:]:
        print("usage: clang-tidy.py [--drop=FLAG]... -- CLANG-TIDY [ARG]... SOURCE -- COMPILER [FLAG]...",
              file=sys.stderr)
        return 2
    command = argv[1:]
    at = command.index("--") + 1
    command = command[:at] + [arg for arg in command[at:] if arg not in drop]
    os.execvp(command[0], command)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
