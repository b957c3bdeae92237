"""Line and branch coverage per file and in total, from llvm-cov's lcov and JSON exports.

A constexpr function that never ran is evaluated by the compiler alone (it builds a
table that a static_assert pins), so it has no runtime lines and is counted out; such
functions are listed by name, so that one that ought to have run cannot hide.
Usage: python3 coverage_summary.py EXPORT.json EXPORT.lcov SOURCE_ROOT
"""
import json
import os
import re
import shutil
import subprocess
import sys


def demangle(names):
    tool = shutil.which("llvm-cxxfilt-14") or shutil.which("llvm-cxxfilt") or shutil.which("c++filt")
    if not tool or not names:
        return names
    out = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")
    return out[:len(names)] if len(out) >= len(names) else names


def compile_time_functions(functions, root):
    """{file: [(first line, last line, name)]} of constexpr functions that never ran."""
    found = {}
    sources = {}
    for fn in functions:
        if fn["count"] != 0 or not fn["regions"]:
            continue
        region = fn["regions"][0]
        filename = fn["filenames"][region[5]]
        if filename not in sources:
            try:
                with open(filename, encoding="utf-8") as f:
                    sources[filename] = f.read().split("\n")
            except OSError:
                sources[filename] = []
        lines = sources[filename]
        start, end = region[0], region[2]
        # The declaration may begin a line or two above the body's first region.
        head = " ".join(lines[max(0, start - 3):start])
        if re.search(r"\bconstexpr\b", head):
            found.setdefault(filename, []).append((start, end, fn["name"]))
    return found


def main():
    export_json, export_lcov, root = sys.argv[1:4]
    with open(export_json, encoding="utf-8") as f:
        functions = json.load(f)["data"][0]["functions"]
    compile_time = compile_time_functions(functions, root)

    files = {}
    current = None
    with open(export_lcov, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("SF:"):
                current = files.setdefault(line[3:], {"lines": {}, "branches": {}})
            elif line.startswith("DA:") and current is not None:
                number, count = line[3:].split(",")[:2]
                current["lines"][int(number)] = current["lines"].get(int(number), 0) + int(count)
            elif line.startswith("BRDA:") and current is not None:
                number, block, branch, taken = line[5:].split(",")
                key = (int(number), block, branch)
                hits = 0 if taken == "-" else int(taken)
                current["branches"][key] = current["branches"].get(key, 0) + hits

    total = [0, 0, 0, 0]
    missed = []
    print(f"{'File':40} {'Lines':>7} {'Missed':>7} {'Cover':>8} {'Branches':>9} {'Missed':>7} {'Cover':>8}")
    for filename in sorted(files):
        ranges = compile_time.get(filename, [])
        runtime = lambda n: not any(a <= n <= b for a, b, _ in ranges)
        lines = [c for n, c in files[filename]["lines"].items() if runtime(n)]
        branches = [c for (n, _, _), c in files[filename]["branches"].items() if runtime(n)]
        missed_lines = sum(1 for c in lines if c == 0)
        missed_branches = sum(1 for c in branches if c == 0)
        where = sorted({n for n, c in files[filename]["lines"].items() if runtime(n) and c == 0} |
                       {n for (n, _, _), c in files[filename]["branches"].items() if runtime(n) and c == 0})
        if where:
            missed.append(f"  {os.path.relpath(filename, root)}: " + " ".join(str(n) for n in where))
        cover = lambda n, missed: f"{100.0 * (n - missed) / n:7.2f}%" if n else "       -"
        print(f"{os.path.relpath(filename, root):40} {len(lines):7} {missed_lines:7} {cover(len(lines), missed_lines)} "
              f"{len(branches):9} {missed_branches:7} {cover(len(branches), missed_branches)}")
        total = [total[0] + len(lines), total[1] + missed_lines, total[2] + len(branches), total[3] + missed_branches]
    print(f"{'TOTAL':40} {total[0]:7} {total[1]:7} {100.0 * (total[0] - total[1]) / max(total[0], 1):7.2f}% "
          f"{total[2]:9} {total[3]:7} {100.0 * (total[2] - total[3]) / max(total[2], 1):7.2f}%")
    if missed:
        print("\nLines with a missed line or branch:")
        print("\n".join(missed))
    names = sorted((os.path.relpath(f, root), name.split(":")[-1]) for f, rs in compile_time.items()
                   for _, _, name in rs if f in files)
    if names:
        print("\nCounted out, run by the compiler only:")
        for (filename, _), name in zip(names, demangle([n for _, n in names])):
            print(f"  {filename}: {name}")


if __name__ == "__main__":
    main()
