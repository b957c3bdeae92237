# Python's peers of the table's rows: what a Python programmer reaches for to do each job,
# timed over the rows' own inputs (see run.py, which starts this script).
#
# python3 peers.py DIR MIN_SECONDS CHECK [ROW...]
#
# Each peer goes from the input's bytes to the result's bytes, as the plug-in does: text is
# decoded and encoded again inside the timed call. Prints one JSON line a peer and row;
# with CHECK 1 it first writes its results for the row's first and last input beside the
# host's, for run.py to compare.
import binascii
import codecs
import ctypes
import html
import html.entities
import json
import random
import re
import sys
import time
import urllib.parse

# rbstrings gives U+0000 for the five bytes Windows-1252 leaves undefined.
codecs.register_error("rbnul", lambda e: ("\0" * (e.end - e.start), e.end))

NON_PRINTABLE = bytes(b if 0x20 <= b <= 0x7F else 0x2E for b in range(256))
TAG = re.compile(rb"<[^>]*>")
TAG_INSIDE = re.compile(rb"<([^>]*)>")
NOT_HTML_READY = re.compile(rb"[\"&'<>\x80-\xff]")
# HTML 4's names, and the apostrophe as rbstrings writes it.
ENTITY_NAMES = {c: f"&{name};" for c, name in html.entities.codepoint2name.items()} | {ord("'"): "&#39;"}


def xor(key):
    def run(a, b):
        k = b if key is None else key * (len(a) // len(key) + 1)
        n = len(a)
        return (int.from_bytes(a, "little") ^ int.from_bytes(k[:n], "little")).to_bytes(n, "little")

    return run


def hex_dump(a, b):
    lines = [binascii.hexlify(a[i : i + 16], b" ").upper() for i in range(0, len(a), 16)]
    return b"\n".join(lines) + b"\n"


def clear(a, b):
    ctypes.memset((ctypes.c_char * len(a)).from_buffer(a), 0, len(a))


def with_tags(rep):
    return lambda a, b: TAG_INSIDE.sub(lambda m: rep * len(m.group(1)), a)


# function (the table's first word) -> [(peer, make(row) -> run(a, b))]
PEERS = {
    "IsASCIIStringQLX": [("bytes.isascii", lambda r: lambda a, b: a.isascii())],
    "StringIsHTMLreadyQLX": [("re.search", lambda r: lambda a, b: NOT_HTML_READY.search(a) is None)],
    "CountOccurancesQLX": [("bytes.count", lambda r: (lambda f: lambda a, b: a.count(f))(r["extras"][0].encode()))],
    "StringXORQLX": [("int.from_bytes ^", lambda r: xor(r["extras"][0].encode() if r["extras"] else None))],
    "ReplaceNonPrintableCharactersQLX": [("bytes.translate", lambda r: lambda a, b: a.translate(NON_PRINTABLE))],
    "ConcatBinaryStringsQLX": [("b''.join", lambda r: lambda a, b: b"".join((a, b)))],
    "EncodingToHexQLX": [
        ("bytes.hex().upper()", lambda r: lambda a, b: a.hex().upper().encode("ascii")),
        ("binascii.hexlify().upper()", lambda r: lambda a, b: binascii.hexlify(a).upper()),
    ],
    "DecodingFromHexQLX": [
        ("bytes.fromhex", lambda r: lambda a, b: bytes.fromhex(a.decode("ascii"))),
        ("binascii.unhexlify", lambda r: lambda a, b: binascii.unhexlify(a)),
    ],
    "HexstringQLX": [("hexlify(line, b' ') per line", lambda r: hex_dump)],
    "EncodingToURLQLX": [
        ("urllib.parse.quote", lambda r: lambda a, b: urllib.parse.quote_from_bytes(a, safe="!*@+").encode("ascii"))
    ],
    "DecodingFromURLQLX": [("urllib.parse.unquote", lambda r: lambda a, b: urllib.parse.unquote_to_bytes(a))],
    "EncodingToQuotedPrintableQLX": [("binascii.b2a_qp", lambda r: lambda a, b: binascii.b2a_qp(a))],
    "DecodingFromQuotedPrintableQLX": [("binascii.a2b_qp", lambda r: lambda a, b: binascii.a2b_qp(a))],
    "EncodingToHTMLQLX": [
        (
            "html.escape + xmlcharrefreplace",
            lambda r: lambda a, b: html.escape(a.decode("utf-8")).encode("ascii", "xmlcharrefreplace"),
        ),
        (
            "str.translate(codepoint2name) + xmlcharrefreplace",
            lambda r: lambda a, b: a.decode("utf-8").translate(ENTITY_NAMES).encode("ascii", "xmlcharrefreplace"),
        ),
    ],
    "DecodingFromHTMLQLX": [("html.unescape", lambda r: lambda a, b: html.unescape(a.decode("utf-8")).encode("utf-8"))],
    "RemoveHTMLTagsQLX": [("re.sub <[^>]*>", lambda r: lambda a, b: TAG.sub(b"", a))],
    "RemoveHTMLTagsWithQLX": [("re.sub <[^>]*>", lambda r: with_tags(r["extras"][0].encode()))],
    "DecodingFromISO8859QLX": [("latin-1 codec", lambda r: lambda a, b: a.decode("latin-1").encode("utf-8"))],
    "DecodingFromCP1252QLX": [("cp1252 codec", lambda r: lambda a, b: a.decode("cp1252", "rbnul").encode("utf-8"))],
    "EncodingToISO8859QLX": [("latin-1 codec", lambda r: lambda a, b: a.decode("utf-8").encode("latin-1", "ignore"))],
    "EncodingToCP1252QLX": [("cp1252 codec", lambda r: lambda a, b: a.decode("utf-8").encode("cp1252", "ignore"))],
    "UnicodeStringQLX": [("utf-16-le codec", lambda r: lambda a, b: a.decode("utf-8").encode("utf-16-le"))],
    "NativeStringQLX": [("utf-16-le codec", lambda r: lambda a, b: a.decode("utf-16-le").encode("utf-8"))],
    "RandomBytesStringQLX": [("random.randbytes", lambda r: lambda a, b: random.randbytes(len(a)))],
    "StrCompBytesQLX": [("(a > b) - (a < b)", lambda r: lambda a, b: (a > b) - (a < b))],
    "ClearStringContentQLX": [("ctypes.memset", lambda r: clear)],
}


def as_text(function, result, a):
    """The result as the host's check file holds it."""
    if function == "RandomBytesStringQLX":
        return str(len(result)).encode()
    if function == "ClearStringContentQLX":
        return str(len(a) - a.count(0)).encode()  # bytes left that are not zero
    if isinstance(result, bool):
        return b"1" if result else b"0"
    if isinstance(result, int):
        return str(result).encode()
    return bytes(result)


def windows(directory, manifest, row):
    with open(f"{directory}/{row['inputs']}", "rb") as f:
        data = f.read()
    out, at = [], 0
    for n in manifest["sets"][row["inputs"]]:
        out.append(data[at : at + n])
        at += n
    return out


def calls(directory, manifest, row):
    """(a, b, bytes counted) for each input, in the table's order."""
    w = windows(directory, manifest, row)
    count = row["count"]
    if row["second"] == "next":
        return [(w[k], w[k + 1], len(w[k]) + len(w[k + 1])) for k in range(count)]
    if row["second"] == "copy":
        other = windows(directory, manifest, row)  # distinct bytes, so no comparison meets itself
        return [(w[k], other[k], len(w[k])) for k in range(count)]
    if row["function"].startswith("ClearStringContentQLX"):
        return [(bytearray(w[k]), None, len(w[k])) for k in range(count)]
    return [(w[k], None, len(w[k])) for k in range(count)]


def measure(run, inputs, min_seconds):
    """MB/s of input over successive inputs, until min_seconds have passed (two calls at least)."""
    clock = time.perf_counter
    done = 0
    total = 0
    start = clock()
    while True:
        for a, b, n in inputs:
            run(a, b)
            done += 1
            total += n
            elapsed = clock() - start
            if elapsed >= min_seconds and done >= 2:
                return total / elapsed / 1e6


def main():
    directory, min_seconds, check = sys.argv[1], float(sys.argv[2]), sys.argv[3] == "1"
    wanted = {int(x) for x in sys.argv[4:]}
    with open(f"{directory}/manifest.json") as f:
        manifest = json.load(f)
    cache = (None, None)
    for row in manifest["rows"]:
        function = row["function"].split(" ")[0]
        if (wanted and row["row"] not in wanted) or function not in PEERS:
            continue
        key = (row["inputs"], row["second"], function == "ClearStringContentQLX")
        if cache[0] != key:
            cache = (None, None)
            cache = (key, calls(directory, manifest, row))
        inputs = cache[1]
        for index, (name, make) in enumerate(PEERS[function]):
            try:
                run = make(row)
                if check:
                    for which, k in (("first", 0), ("last", row["count"] - 1)):
                        a, b, _ = inputs[k]
                        text = as_text(function, run(a, b), a)
                        with open(f"{directory}/out-{row['row']}-python-{index}-{which}.bin", "wb") as f:
                            f.write(text)
                rate = measure(run, inputs, min_seconds)
            except Exception as e:  # a peer this Python lacks: the others still run
                print(f"row {row['row']}, {name}: {e!r}", file=sys.stderr)
                continue
            print(json.dumps({"row": row["row"], "language": "Python", "index": index, "peer": name, "mbps": rate}), flush=True)


main()
