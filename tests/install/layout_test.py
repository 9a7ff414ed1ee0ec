#!/usr/bin/env python3
"""The tree against docs/design.md and the list of public headers: every
path the page names exists, each folder's includes stay within what its
row allows, xyzkit's folders depend downwards (nothing outside commands/
includes its headers, each row includes only rows below it), every folder
says in its first file what lives there, and the installed headers are the
public ones, which include public headers only.

Usage: layout_test.py SOURCE_DIR [unittest options]"""

import os
import re
import sys
import unittest

import installed_files

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
LIBRARY = ["api", "sets", "numbers", "files", "formats", "geometry", "threads"]
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def read(path):
    with open(os.path.join(SOURCE, path)) as f:
        return f.read()


def design_tables():
    """{heading: [[cell, ...], ...]} of docs/design.md's tables, header
    rows left out."""
    tables, heading = {}, None
    for line in read("docs/design.md").splitlines():
        if line.startswith("#"):
            heading = line.lstrip("# ")
        elif line.startswith("|") and not line.startswith("|---"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            tables.setdefault(heading, []).append(cells)
    return {h: rows[1:] for h, rows in tables.items()}


def ticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def sources_in(folder):
    """The C++ files right in folder (not in its subfolders)."""
    full = os.path.join(SOURCE, folder)
    return [os.path.join(folder, n) for n in sorted(os.listdir(full))
            if n.endswith((".cpp", ".hpp"))]


def included_folder(path, header):
    """The folder, from the source root, of the header an include in path
    names: by its path from common/, or from xyzkit/ in xyzkit's files;
    None for a header not of this tree."""
    roots = ["common"] + (["xyzkit"] if path.startswith("xyzkit/") else [])
    for root in roots:
        if os.path.isfile(os.path.join(SOURCE, root, header)):
            return os.path.dirname(os.path.join(root, header)) + "/"
    return None


def xyzkit_folder_of(path, header):
    """The folder of xyzkit an include in path names, found as a compiler
    finds it (beside path, then from xyzkit/) or by its bare name in any
    folder; None for a header of no folder of xyzkit."""
    folders = sorted(d for d in os.listdir(os.path.join(SOURCE, "xyzkit"))
                     if os.path.isdir(os.path.join(SOURCE, "xyzkit", d)))
    places = [os.path.dirname(path), "xyzkit"] + ["xyzkit/" + d for d in folders]
    for place in places:
        found = os.path.normpath(os.path.join(place, header))
        if found.startswith("xyzkit/") and os.path.isfile(os.path.join(SOURCE, found)):
            return os.path.dirname(found)
    return None


def allowed_folders(folder, cell):
    """The folders a row's "may include" cell allows, from the source root."""
    top = folder.split("/")[0]
    allowed = {folder}
    for name in ticked(cell):
        if name.startswith("common/") or top not in ("common", "xyzkit"):
            allowed.add(name)
        else:
            allowed.add(top + "/" + name)
    if "the library" in cell:
        allowed |= {"common/%s/" % f for f in LIBRARY} | {"common/", "common/formats/detail/"}
    if "every folder of xyzkit" in cell:
        allowed |= {"xyzkit/%s/" % d for d in os.listdir(os.path.join(SOURCE, "xyzkit"))
                    if os.path.isdir(os.path.join(SOURCE, "xyzkit", d))}
    return allowed


class DesignPage(unittest.TestCase):
    def test_every_path_named_exists(self):
        for heading, rows in design_tables().items():
            for row in rows:
                for cell in row:
                    for name in ticked(cell):
                        if name.startswith(("common/", "xyzkit/", "meshspin/", "wirespin/",
                                            "tests/")):
                            with self.subTest(heading=heading, path=name):
                                self.assertTrue(os.path.exists(os.path.join(SOURCE, name)))

    def test_the_behaviour_table_names_files(self):
        rows = design_tables()["Where each behaviour lives"]
        self.assertGreater(len(rows), 0)
        for behaviour, paths in rows:
            with self.subTest(behaviour=behaviour):
                self.assertTrue(ticked(paths))
                for path in ticked(paths):
                    self.assertTrue(os.path.isfile(os.path.join(SOURCE, path)), path)

    def test_each_folder_of_the_tree_has_a_row(self):
        tables = design_tables()
        named = {ticked(row[0])[0] for h in tables if h != "Where each behaviour lives"
                 for row in tables[h]}
        for top in ("common", "xyzkit"):
            for folder, subfolders, _ in os.walk(os.path.join(SOURCE, top)):
                subfolders[:] = [d for d in subfolders if not d.startswith(".")]
                relative = os.path.relpath(folder, SOURCE) + "/"
                if relative.count("/") > 1:
                    with self.subTest(folder=relative):
                        self.assertIn(relative, named)

    def test_includes_stay_within_their_rows(self):
        for heading, rows in design_tables().items():
            if heading == "Where each behaviour lives":
                continue
            for row in rows:
                folder = ticked(row[0])[0]
                allowed = allowed_folders(folder, row[2])
                for path in sources_in(folder):
                    for header in INCLUDE.findall(read(path)):
                        found = included_folder(path, header)
                        if found is None:
                            continue
                        with self.subTest(file=path, include=header):
                            self.assertIn(found, allowed)


class XyzkitLayers(unittest.TestCase):
    """xyzkit's folders depend downwards: commands/ at the top, which
    nothing else includes, and each row of the table including only rows
    below its own."""

    def rows(self):
        return design_tables()["xyzkit: xyzkit/"]

    def test_no_file_outside_commands_includes_a_commands_header(self):
        for top in ("xyzkit", "tests", "bench"):
            for folder, subfolders, names in os.walk(os.path.join(SOURCE, top)):
                subfolders[:] = [d for d in subfolders if not d.startswith(".")]
                relative = os.path.relpath(folder, SOURCE)
                if relative == "xyzkit/commands":
                    continue
                for name in (n for n in names if n.endswith((".cpp", ".hpp", ".in"))):
                    path = os.path.join(relative, name)
                    for header in INCLUDE.findall(read(path)):
                        with self.subTest(file=path, include=header):
                            self.assertNotEqual(xyzkit_folder_of(path, header),
                                                "xyzkit/commands")

    def test_each_row_includes_only_rows_below_it(self):
        folders = [ticked(row[0])[0] for row in self.rows()]
        self.assertEqual(folders[0], "xyzkit/commands/")
        self.assertEqual(folders[-1], "xyzkit/base/")
        for k, row in enumerate(self.rows()):
            below = {f[len("xyzkit/"):] for f in folders[k:]}
            with self.subTest(folder=folders[k]):
                self.assertEqual("every folder of xyzkit" in row[2], k == 0)
                for name in ticked(row[2]):
                    if not name.startswith("common/"):
                        self.assertIn(name, below)

    def test_every_folder_of_xyzkit_is_a_row(self):
        folders = {ticked(row[0])[0] for row in self.rows()}
        on_disk = {"xyzkit/%s/" % d for d in os.listdir(os.path.join(SOURCE, "xyzkit"))
                   if os.path.isdir(os.path.join(SOURCE, "xyzkit", d)) and not d.startswith(".")}
        self.assertEqual(folders, on_disk)


class Folders(unittest.TestCase):
    def test_every_folder_says_what_lives_there(self):
        for top in ("common", "xyzkit"):
            for folder, subfolders, _ in os.walk(os.path.join(SOURCE, top)):
                subfolders[:] = [d for d in subfolders if not d.startswith(".")]
                with self.subTest(folder=os.path.relpath(folder, SOURCE)):
                    readme = os.path.join(folder, "README.md")
                    self.assertTrue(os.path.isfile(readme))
                    with open(readme) as f:
                        first = f.readline().strip()
                    self.assertTrue(first.startswith("# ") and len(first) > 10, first)

    def test_header_guards_follow_the_path(self):
        common = os.path.join(SOURCE, "common")
        for folder, _, names in os.walk(common):
            for name in (n for n in names if n.endswith(".hpp")):
                relative = os.path.relpath(os.path.join(folder, name), common)
                guard = "XYZIO_HPP" if relative == "xyzio.hpp" else \
                    "XYZIO_" + re.sub(r"[/.]", "_", relative).upper()
                with self.subTest(header=relative):
                    text = read(os.path.join("common", relative))
                    self.assertIn("#ifndef %s\n#define %s\n" % (guard, guard), text)


class PublicHeaders(unittest.TestCase):
    def setUp(self):
        self.public = installed_files.public_headers()

    def test_the_list_is_the_one_cmake_installs(self):
        listing = re.search(r"set\(XYZIO_PUBLIC_HEADERS\n(.*?)\)", read("common/CMakeLists.txt"),
                            re.S).group(1).split()
        self.assertEqual(sorted(listing), sorted(self.public))

    def test_a_public_header_includes_public_headers_only(self):
        for header in self.public:
            for included in INCLUDE.findall(read(os.path.join("common", header))):
                with self.subTest(header=header, include=included):
                    self.assertIn(included, self.public)

    def test_the_one_include_holds_every_public_header(self):
        included = set(INCLUDE.findall(read("common/xyzio.hpp")))
        self.assertEqual(included, set(self.public) - {"xyzio.hpp"})

    def test_internal_headers_are_left_out(self):
        for internal in ("formats/detail/mesh_text.hpp", "formats/detail/text_records.hpp",
                         "numbers/digit_words.hpp", "files/huge_pages.hpp",
                         "threads/parallel_read.hpp", "draw/scene_draw.hpp"):
            with self.subTest(header=internal):
                self.assertTrue(os.path.isfile(os.path.join(SOURCE, "common", internal)))
                self.assertNotIn(internal, self.public)


if __name__ == "__main__":
    if SOURCE is None:
        sys.exit("usage: layout_test.py SOURCE_DIR")
    unittest.main()
