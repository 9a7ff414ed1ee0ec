#!/usr/bin/env python3
"""Checks that a man page lists every fatal message the code can write.

Usage: check_man_messages.py [--calls NAME,...] PAGE TITLE... -- SOURCE...

PAGE is a man page (plain or gzipped roff).  Every TITLE must appear as
"TITLE - Fatal error!".  In the SOURCE files, every string literal inside a
call of fatal(...), line_file_fail(...) or rule_error(...) (the error values
of the loading rules) is a piece of an explanation, and must appear in the
page; the pieces of a message built at run time ("The " +
axis + " data range is 0.") are checked one by one.  --calls names other
calls to look in instead, a call being NAME(...) or NAME{...}.
"""

import gzip
import re
import sys

VIEWER_CALLS = ["fatal", "line_file_fail", "rule_error"]
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def page_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as page:
        roff = page.read()
    roff = re.sub(r"\\f[BIRP]", "", roff)
    for escape, plain in ((r"\-", "-"), (r"\(dq", '"'), (r"\&", ""), (r"\e", "\\")):
        roff = roff.replace(escape, plain)
    return roff


def calls_pattern(names):
    return re.compile(r"\b(?:%s)\s*[({]" % "|".join(re.escape(n) for n in names))


def call_arguments(code, start):
    """The text between the parenthesis or brace at start and its match."""
    opening = code[start]
    closing = ")" if opening == "(" else "}"
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c == '"':
            i = LITERAL.match(code, i).end()
            continue
        if c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return code[start + 1:i]
        i += 1
    raise ValueError("unbalanced call")


def message_pieces(path, calls):
    with open(path, encoding="utf-8") as source:
        code = source.read()
    # Drop comments that could hold quotes of their own.
    code = re.sub(r"//[^\n]*", "", code)
    for call in calls.finditer(code):
        for literal in LITERAL.finditer(call_arguments(code, call.end() - 1)):
            yield literal.group(1).replace('\\"', '"').replace("\\\\", "\\")


def main(argv):
    names = VIEWER_CALLS
    if len(argv) > 2 and argv[1] == "--calls":
        names = argv[2].split(",")
        argv = argv[:1] + argv[3:]
    calls = calls_pattern(names)
    split = argv.index("--")
    page, titles, sources = argv[1], argv[2:split], argv[split + 1:]
    text = page_text(page)
    missing = [t + " - Fatal error!" for t in titles if t + " - Fatal error!" not in text]
    pieces = 0
    for source in sources:
        for piece in message_pieces(source, calls):
            pieces += 1
            if piece not in text:
                missing.append("%s: %s" % (source, piece))
    if pieces == 0:
        missing.append("no fatal message found in the sources")
    for entry in missing:
        print("not in %s: %s" % (page, entry))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
