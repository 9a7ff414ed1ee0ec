#!/usr/bin/env python3
"""Checks that a man page lists every fatal message the code can write.

Usage: check_man_messages.py PAGE TITLE... -- SOURCE...

PAGE is a man page (plain or gzipped roff).  Every TITLE must appear as
"TITLE - Fatal error!".  In the SOURCE files, every string literal inside a
call of fatal(...), line_file_fail(...) or rule_error(...) (the error values
of the loading rules) is a piece of an explanation, and must appear in the
page; the pieces of a message built at run time ("The " +
axis + " data range is 0.") are checked one by one.
"""

import gzip
import re
import sys

CALLS = re.compile(r"\b(?:fatal|line_file_fail|rule_error)\s*\(")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def page_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as page:
        roff = page.read()
    roff = re.sub(r"\\f[BIRP]", "", roff)
    for escape, plain in ((r"\-", "-"), (r"\(dq", '"'), (r"\&", ""), (r"\e", "\\")):
        roff = roff.replace(escape, plain)
    return roff


def call_arguments(code, start):
    """The text between the parenthesis at start and its match."""
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c == '"':
            i = LITERAL.match(code, i).end()
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return code[start + 1:i]
        i += 1
    raise ValueError("unbalanced call")


def message_pieces(path):
    with open(path, encoding="utf-8") as source:
        code = source.read()
    # Drop comments that could hold quotes of their own.
    code = re.sub(r"//[^\n]*", "", code)
    for call in CALLS.finditer(code):
        for literal in LITERAL.finditer(call_arguments(code, call.end() - 1)):
            yield literal.group(1).replace('\\"', '"').replace("\\\\", "\\")


def main(argv):
    split = argv.index("--")
    page, titles, sources = argv[1], argv[2:split], argv[split + 1:]
    text = page_text(page)
    missing = [t + " - Fatal error!" for t in titles if t + " - Fatal error!" not in text]
    pieces = 0
    for source in sources:
        for piece in message_pieces(source):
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
