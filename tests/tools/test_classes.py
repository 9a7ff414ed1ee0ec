#!/usr/bin/env python3
"""Prints, separated by semicolons, the TestCase classes of a Python test
file that CTest runs one by one: each class of the file that derives from
unittest.TestCase, directly or through other classes of the file, and
that no class of the file derives from (a shared base is not run alone).
The file is parsed, not imported.

Usage: test_classes.py FILE"""
import ast
import sys


def main(path):
    with open(path) as f:
        tree = ast.parse(f.read(), path)
    bases = {node.name: [ast.unparse(b) for b in node.bases]
             for node in tree.body if isinstance(node, ast.ClassDef)}

    def is_case(name, seen):
        return any(b == "unittest.TestCase" or (b in bases and b not in seen
                                                and is_case(b, seen | {b}))
                   for b in bases[name])
    shared = {b for names in bases.values() for b in names}
    classes = [name for name in bases if name not in shared and is_case(name, {name})]
    if not classes:
        sys.exit(f"{path}: no TestCase class")
    print(";".join(classes))


if __name__ == "__main__":
    main(sys.argv[1])
