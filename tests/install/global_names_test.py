#!/usr/bin/env python3
"""The names the shared library defines outside namespace xyzio: the named
functions of the three files, the scanners and the helpers, and no other.

Usage: global_names_test.py LIBXYZIO_SO [unittest options]"""

import subprocess
import sys
import unittest

LIBRARY = sys.argv.pop(1) if len(sys.argv) > 1 else None

NAMED = {
    "ch_eqi", "ch_to_digit", "i4vec_max", "i4vec_min", "r8_max", "r8_min",
    "r83vec_max", "r83vec_min", "s_len_trim", "s_to_i4", "s_to_i4vec", "s_to_r8",
    "s_to_r8vec", "s_word_count", "timestamp",
    "xyz_data_print", "xyz_data_read", "xyz_header_print", "xyz_header_read",
    "xyzf_data_print", "xyzf_data_read", "xyzf_header_print", "xyzf_header_read",
    "xyzl_data_print", "xyzl_data_read", "xyzl_header_print", "xyzl_header_read",
}
# What the compiler and the C library put in every shared library.
SYSTEM = ("__", "_init", "_fini", "_edata", "_end")


def without_templates(name):
    """name with every <...> taken out."""
    out, depth = [], 0
    for ch in name:
        depth += ch == "<"
        if depth == 0:
            out.append(ch)
        depth -= ch == ">"
    return "".join(out)


def global_names(library):
    """The names of the functions and data the library defines and exports
    outside any namespace or class (a scoped name holds "::" once its
    parameters and template arguments are left out)."""
    out = subprocess.run(["nm", "-C", "--defined-only", "--extern-only", "--dynamic", library],
                         capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) != 3 or parts[1] not in "TDBRVW":
            continue
        name = without_templates(parts[2].split("(")[0]).split(" ")[-1]
        if "::" not in name and not name.startswith(SYSTEM):
            names.add(name)
    return names


class GlobalNames(unittest.TestCase):
    def test_only_the_named_functions_stand_outside_the_namespace(self):
        self.assertEqual(global_names(LIBRARY), NAMED)


if __name__ == "__main__":
    if LIBRARY is None:
        sys.exit("usage: global_names_test.py LIBXYZIO_SO")
    unittest.main()
