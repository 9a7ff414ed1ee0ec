"""The library's OFF reader, through xyzkit convert, against an independent
reading of the same files (Python's float() of each coordinate's text):
Debian's assimp-testmodels, files written by Open3D and meshio, and, for
the variants none of them has (NOFF, CNOFF), files written here by hand;
each has a broken twin, refused with its reason and nothing written.

Run with XYZKIT set to the built xyzkit, under Debian's python3
(python3-open3d, python3-meshio)."""
import os
import unittest

import meshio
import numpy
import open3d

from mesh_reading import MODELS, converting_case, expected_of_off


class Files(converting_case):
    def test_the_test_models(self):
        for name in ["OFF/Cube.off", "OFF/Wuson.off"]:
            path = os.path.join(MODELS, name)
            self.check_read(path, expected_of_off(path))
        broken = {
            "OFF/invalid.off": "line 7: face 1 corner 1 refers to point 20, and there are 3 points",
            "invalid/empty.off": "line 1: the file is empty: it has no OFF header",
            "invalid/OutOfMemory.off": "line 17: the file ends after 14 of 353,535,235,358 points",
        }
        for name, reason in broken.items():
            self.check_refused(os.path.join(MODELS, name), reason)

    def test_files_of_open3d_and_meshio(self):
        m = self.sample_mesh()
        open3d.io.write_triangle_mesh(self.path("o3d.off"), m, write_ascii=True)
        plain = meshio.Mesh(numpy.asarray(m.vertices), [("triangle", numpy.asarray(m.triangles))])
        meshio.write(self.path("meshio.off"), plain)
        for path in (self.path("o3d.off"), self.path("meshio.off")):
            self.check_read(path, expected_of_off(path))
        # The broken twin: the last face cut.
        self.check_refused(self.twin(self.path("meshio.off"), 7),
                           "line 13: face 2 ends after 0 of its 3 corners")

    def test_variants_written_by_hand(self):
        pts = [(0.5, -1.25, 3.0), (1e-30, 2.5e10, -0.0), (7.0, 8.0, 9.0)]
        noff = "NOFF\n3 1 0\n" + "".join("%r %r %r 0 0 1\n" % p for p in pts) + "3 0 1 2\n"
        cnoff = "CNOFF\n3 1 0\n" + "".join("%r %r %r 0 0 1 0.5 0.5 1\n" % p for p in pts) \
                + "3 2 1 0\n"
        for name, text, faces in (("n.off", noff, [[0, 1, 2]]), ("cn.off", cnoff, [[2, 1, 0]])):
            open(self.path(name), "w").write(text)
            self.check_read(self.path(name), (pts, faces, False))
            # Cut in the faces, or in the last point's colour.
            cut, reason = (9, "line 5: the file ends after 0 of 1 faces") if name == "n.off" else (
                12, "line 5: point 2 needs a colour of 3 or 4 values after its normal")
            self.check_refused(self.twin(self.path(name), cut), reason)


if __name__ == "__main__":
    unittest.main(verbosity=2)
