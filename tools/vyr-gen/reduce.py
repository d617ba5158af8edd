#!/usr/bin/env python3
"""Shrinks a failing program line by line while a test still reports it.

    reduce.py PROGRAM TEST

TEST is a shell command run in a scratch directory holding the candidate as
g.vyr; it exits 0 while the candidate still shows the fault (for instance
`vyr build g.vyr 2>&1 | grep -q "type is not known"`). Lines are removed in
chunks, halving the chunk size down to single lines, and then parenthesised
sub-expressions are replaced by one of their operands; the smallest program
found is written to PROGRAM.min.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def interesting(lines, test, scratch):
    with open(os.path.join(scratch, "g.vyr"), "w") as f:
        f.write("".join(lines))
    for stale in ("g", "g.c", "g.merged.c", ".vyr_cache"):
        path = os.path.join(scratch, stale)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    return subprocess.run(test, shell=True, cwd=scratch, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def remove_lines(lines, test, scratch):
    chunk = max(1, len(lines) // 2)
    while chunk >= 1:
        i = 0
        while i < len(lines):
            candidate = lines[:i] + lines[i + chunk:]
            if candidate and interesting(candidate, test, scratch):
                lines = candidate
            else:
                i += chunk
        chunk //= 2
    return lines


def groups(line):
    """Spans (start, end) of the parenthesised groups of a line, outermost first."""
    spans, stack = [], []
    for i, c in enumerate(line):
        if c == "(":
            stack.append(i)
        elif c == ")" and stack:
            spans.append((stack.pop(), i + 1))
    return sorted(spans, key=lambda s: s[0] - s[1])


def simplify_groups(lines, test, scratch):
    changed = True
    while changed:
        changed = False
        for n, line in enumerate(lines):
            for start, end in groups(line):
                for replacement in ("0", "true", "1"):
                    candidate = list(lines)
                    candidate[n] = line[:start] + replacement + line[end:]
                    if interesting(candidate, test, scratch):
                        lines, changed = candidate, True
                        break
                if changed:
                    break
            if changed:
                break
    return lines


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, test = sys.argv[1], sys.argv[2]
    with open(program) as f:
        lines = f.readlines()
    scratch = tempfile.mkdtemp(prefix="vyr-reduce-")
    try:
        if not interesting(lines, test, scratch):
            sys.exit("the test does not report the program as it stands")
        lines = remove_lines(lines, test, scratch)
        lines = simplify_groups(lines, test, scratch)
        lines = remove_lines(lines, test, scratch)
    finally:
        shutil.rmtree(scratch)
    with open(program + ".min", "w") as f:
        f.write("".join(lines))
    print("".join(lines), end="")


if __name__ == "__main__":
    main()
