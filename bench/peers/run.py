"""The table's rows beside what PHP, Python and Node users reach for instead.

python3 bench/peers/run.py BENCH [--repeat N] [--min-time S] [--table-min-time S] [--rows 0,1,26-29]
                           [--dir DIR] [--languages python,php,node]

BENCH is the benchmark program (build-bench/bin/rbstrings_bench). It writes the rows' inputs
and the development host's results for the first and the last input into a temporary
directory; then, N times over, it times the rows through the development host and the core
(the table's own loops, with memcpy), and runs peers.py, peers.php and peers.js over the
same bytes, each timing its functions with its own clock after start-up and reading. It
prints each row's median MB/s, the best interpreter peer, the host's MB/s over it, and
whether the peer's result is rbstrings' (the peers' first round is checked against the
host's results; where a peer does another job, a note says how).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGES = {
    "python": ("Python", [sys.executable, os.path.join(HERE, "peers.py")]),
    "php": ("PHP", ["php", "-d", "memory_limit=-1", os.path.join(HERE, "peers.php")]),
    "node": ("Node", ["node", "--max-old-space-size=8192", os.path.join(HERE, "peers.js")]),
}

# Where a peer's function does another job than rbstrings': (function, language) -> how.
NOTES = {
    ("EncodingToURLQLX", "Python"): "keeps `~`, which rbstrings escapes",
    ("EncodingToURLQLX", "PHP"): "escapes `!` `*` `@` `+`, which rbstrings keeps, and keeps `~`",
    ("EncodingToURLQLX", "Node"): "reads text, not bytes (so no peer for random bytes); keeps `~'()`, escapes `@+`",
    ("EncodingToQuotedPrintableQLX", "Python"): "lines of 76, and a line feed stays a bare LF (rbstrings: 72, CR LF)",
    ("EncodingToQuotedPrintableQLX", "PHP"): "lines of 76, and a bare LF is escaped as `=0A` (rbstrings: 72, CR LF)",
    ("DecodingFromQuotedPrintableQLX", "Python"): "keeps the CR LF of hard line breaks (rbstrings gives LF)",
    ("DecodingFromQuotedPrintableQLX", "PHP"): "keeps the CR LF of hard line breaks (rbstrings gives LF)",
    ("EncodingToHTMLQLX", "Python"): "`html.escape` then numeric references for all that is not ASCII: no entity names",
    ("EncodingToHTMLQLX", "PHP"): "leaves what HTML 4 does not name (CJK, emoji) as UTF-8; `&#039;`",
    ("EncodingToHTMLQLX", "Node"): "numeric references for all that is not ASCII: no entity names",
    ("RemoveHTMLTagsQLX", "Python"): "a regular expression: keeps a tag left open at the end, counts no nesting",
    ("RemoveHTMLTagsQLX", "Node"): "a regular expression: keeps a tag left open at the end, counts no nesting",
    ("RemoveHTMLTagsWithQLX", "Python"): "a regular expression: keeps a tag left open at the end, counts no nesting",
    ("RemoveHTMLTagsWithQLX", "PHP"): "a regular expression: keeps a tag left open at the end, counts no nesting",
    ("RemoveHTMLTagsWithQLX", "Node"): "a regular expression: keeps a tag left open at the end, counts no nesting",
    ("DecodingFromCP1252QLX", "Node"): "Node 20's `TextDecoder` reads windows-1252 as ISO 8859-1 (0x80 to 0x9F as C1 controls)",
}


def rows_arg(text):
    rows = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            rows.extend(range(int(a), int(b) + 1))
        elif part:
            rows.append(int(part))
    return rows


def host_rates(bench, directory, rows, table_min_time, round_index):
    """{(row, mode): MB/s} from the table's own loops: mode 0 core, 1 host, 2 memcpy."""
    out = os.path.join(directory, f"host-{round_index}.json")
    pattern = "^table/(" + "|".join(str(r) for r in rows) + ")/[012]/"
    with open(os.path.join(directory, f"host-{round_index}.txt"), "w") as log:
        subprocess.run(
            [bench, f"--benchmark_filter={pattern}", f"--benchmark_out={out}", "--benchmark_out_format=json",
             f"--table-min-time={table_min_time}"],
            check=True, stdout=log, stderr=subprocess.STDOUT)
    with open(out) as f:
        report = json.load(f)
    rates = {}
    for b in report["benchmarks"]:
        _, row, mode = b["name"].split("/")[:3]
        if "bytes_per_second" in b and not b.get("error_occurred"):
            rates[(int(row), int(mode))] = b["bytes_per_second"] / 1e6
    return rates


def peer_rates(language, command, directory, rows, min_time, check):
    """{(row, index): (peer, MB/s)} from one run of a language's script."""
    argv = command + [directory, str(min_time), "1" if check else "0"] + [str(r) for r in rows]
    try:
        done = subprocess.run(argv, check=True, stdout=subprocess.PIPE, text=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"{language}: {e}", file=sys.stderr)
        return {}
    rates = {}
    for line in done.stdout.splitlines():
        r = json.loads(line)
        rates[(r["row"], r["index"])] = (r["peer"], r["mbps"])
    return rates


def same_result(directory, row, key, index):
    """True when the peer's results for the first and the last input are the host's."""
    for which, expected in zip(("first", "last"), row["expect"]):
        path = os.path.join(directory, f"out-{row['row']}-{key}-{index}-{which}.bin")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as a, open(os.path.join(directory, expected), "rb") as b:
            if a.read() != b.read():
                return False
    return True


def figure(x):
    return "—" if x is None else f"{x:.0f}"


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return "—"
    return f"{a / b:.3f}" if a / b < 0.1 else f"{a / b:.2f}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("bench")
    p.add_argument("--repeat", type=int, default=3, help="rounds; each cell is the median (3)")
    p.add_argument("--min-time", type=float, default=0.3, help="seconds each peer's timed loop runs (0.3)")
    p.add_argument("--table-min-time", type=float, default=0.1, help="the same for the table's loops (0.1)")
    p.add_argument("--rows", type=rows_arg, default=[], help="the table's row numbers, e.g. 0,1,26-29 (all)")
    p.add_argument("--dir", help="keep the inputs and results here (default: a temporary directory, removed)")
    p.add_argument("--languages", default="python,php,node")
    args = p.parse_args()

    directory = args.dir or tempfile.mkdtemp(prefix="rbstrings-peers-")
    os.makedirs(directory, exist_ok=True)
    try:
        write = [args.bench, f"--peer-inputs={directory}"]
        if args.rows:
            write.append("--peer-rows=" + ",".join(str(r) for r in args.rows))
        subprocess.run(write, check=True)
        with open(os.path.join(directory, "manifest.json")) as f:
            manifest = json.load(f)
        rows = [r["row"] for r in manifest["rows"]]
        languages = [(key,) + LANGUAGES[key] for key in args.languages.split(",") if key]

        host, peers = [], {key: [] for key, _, _ in languages}
        for round_index in range(args.repeat):
            print(f"round {round_index + 1} of {args.repeat}: the table's loops", file=sys.stderr, flush=True)
            host.append(host_rates(args.bench, directory, rows, args.table_min_time, round_index))
            for key, name, command in languages:
                print(f"round {round_index + 1} of {args.repeat}: {name}", file=sys.stderr, flush=True)
                peers[key].append(peer_rates(name, command, directory, rows, args.min_time, round_index == 0))
        report(manifest, directory, host, peers, languages, args)
    finally:
        if not args.dir:
            shutil.rmtree(directory, ignore_errors=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def versions(languages):
    found = []
    for key, name, command in languages:
        probe = {"python": [sys.executable, "-c", "import platform; print(platform.python_version())"],
                 "php": ["php", "-r", "echo PHP_VERSION;"], "node": ["node", "-v"]}[key]
        try:
            found.append(f"{name} {subprocess.run(probe, stdout=subprocess.PIPE, text=True).stdout.strip()}")
        except OSError:
            found.append(f"{name} (absent)")
    return ", ".join(found)


def behind_because(row, function, h, c, peer):
    """Why the host is slower than the peer: the function itself or the host's share."""
    if function == "RandomBytesStringQLX":
        return "its draws (`rand`)"
    if function in ("UnicodeStringQLX", "NativeStringQLX"):
        return "the host's conversion itself"
    if h >= 0.9 * peer:
        return "level, within the noise"
    if c is None or c < peer:
        return "the function itself"
    # The host's share of the time, as a rate of its own.
    share = 1 / (1 / h - 1 / c) if h < c else None
    what = "the host's UTF-16 conversion" if row["utf16"] else "the host's copies and fresh blocks"
    if share is None:
        return what
    return f"{what} (alone {share:.0f} MB/s{', slower than the peer' if share < peer else ''})"


def report(manifest, directory, host, peers, languages, args):
    by_row = {r["row"]: r for r in manifest["rows"]}
    notes_used = []

    def note_mark(function, language):
        if (function, language) not in NOTES:
            return "DIFFERS"
        if (function, language) not in notes_used:
            notes_used.append((function, language))
        return f"differs [{notes_used.index((function, language)) + 1}]"

    print(f"\nrbstrings end to end beside the interpreters' peers ({versions(languages)}):")
    print(f"median MB/s of input over {args.repeat} rounds. host: through the development host, what a caller "
          "pays; core: the plug-in's own work; best: the fastest peer, whatever its result; same: the fastest "
          "whose result is rbstrings'.\n")
    print("| # | function | kind | size | host MB/s | core MB/s | best peer | MB/s | host / best | check | "
          "same-result peer | MB/s | host / same | " + " | ".join(f"{name}" for _, name, _ in languages)
          + " | where the host is behind, why |")
    print("|---" * (14 + len(languages)) + "|")
    for n in sorted(by_row):
        row = by_row[n]
        function = row["function"].split(" ")[0]
        h = median([x.get((n, 1)) for x in host])
        c = median([x.get((n, 0)) for x in host])
        best = same = None  # (MB/s, language, peer, same result)
        cells = []
        for key, name, _ in languages:
            candidates = {}
            for rates in peers[key]:
                for (row_number, index), (peer, rate) in rates.items():
                    if row_number == n:
                        candidates.setdefault(index, (peer, []))[1].append(rate)
            top = None
            for index, (peer, rates) in sorted(candidates.items()):
                entry = (median(rates), name, peer, same_result(directory, row, key, index))
                if top is None or entry[0] > top[0]:
                    top = entry
                if entry[3] and (same is None or entry[0] > same[0]):
                    same = entry
            cells.append("—" if top is None else figure(top[0]) + ("" if top[3] else " ≠"))
            if top is not None and (best is None or top[0] > best[0]):
                best = top
        size = f"{row['size'] >> 20} MiB" if row["size"] >= 1 << 20 else f"{row['size'] >> 10} KiB"
        line = f"| {n} | {row['function']} | {row['kind']} | {size} | {figure(h)} | {figure(c)} | "
        if best is None:
            line += "— | — | — | no peer | — | — | — | "
        else:
            check = "same" if best[3] else note_mark(function, best[1])
            line += f"{best[1]} {best[2]} | {figure(best[0])} | {ratio(h, best[0])} | {check} | "
            line += (f"{same[1]} {same[2]} | {figure(same[0])} | {ratio(h, same[0])} | " if same else "— | — | — | ")
        why = ""
        if best is not None and h is not None and h < best[0]:
            why = behind_because(row, function, h, c, best[0])
        print(line + " | ".join(cells) + f" | {why} |")
    print("\n≠: that language's fastest peer gives another result than rbstrings for the row's first or last input.")
    for n in sorted(by_row):
        function = by_row[n]["function"].split(" ")[0]
        for key, name, _ in languages:
            if any(same_result(directory, by_row[n], key, i) is False for i in range(4)):
                note_mark(function, name)
    for i, (function, language) in enumerate(notes_used):
        print(f"[{i + 1}] {function}, {language}: {NOTES[(function, language)]}")
    for n in sorted(by_row):
        function = by_row[n]["function"].split(" ")[0]
        for key, name, _ in languages:
            if (function, name) not in NOTES and any(same_result(directory, by_row[n], key, i) is False for i in range(4)):
                print(f"row {n}: a {name} peer's result differs and no note says how")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
