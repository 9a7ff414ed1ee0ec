"""xyzkit render's shaded style lights the faces by the file's normals
when it has them (smooth), by each face's own slope otherwise or with
--normals faces.  The measure is the picture's own: a coarse sphere lit by
face shows a step of brightness at every edge between two facets, lit by
its normals (those of the true sphere) far fewer."""

import math
import os
import shutil
import tempfile
import unittest

from xyzkit_run import rgb_pixels, xyzkit

SIZE = 160
STEP = 8  # a brightness step larger than shading's own change across a pixel


def sphere_obj(rings=10, sectors=20, normals=True):
    """A unit sphere of quads (triangles at the poles), each point's normal
    its own position when normals."""
    points = [(0.0, 0.0, 1.0)]
    for i in range(1, rings):
        t = math.pi * i / rings
        for j in range(sectors):
            p = 2 * math.pi * j / sectors
            points.append((math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t)))
    points.append((0.0, 0.0, -1.0))
    last = len(points) - 1

    def ring(i, j):
        return 1 + (i - 1) * sectors + j % sectors

    faces = [[0, ring(1, j), ring(1, j + 1)] for j in range(sectors)]
    for i in range(1, rings - 1):
        faces += [[ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1)]
                  for j in range(sectors)]
    faces += [[ring(rings - 1, j), last, ring(rings - 1, j + 1)] for j in range(sectors)]
    text = "".join("v %r %r %r\n" % p for p in points)
    if normals:
        text += "".join("vn %r %r %r\n" % p for p in points)
        text += "".join("f " + " ".join("%d//%d" % (k + 1, k + 1) for k in f) + "\n"
                        for f in faces)
    else:
        text += "".join("f " + " ".join(str(k + 1) for k in f) + "\n" for f in faces)
    return text


def facet_steps(picture):
    """Neighbouring pixels, both of the model (not the background's colour
    at the corner), whose colours differ by more than STEP in a channel."""
    width, height, data = picture
    background = data[0:3]

    def at(x, y):
        k = 3 * (y * width + x)
        return data[k:k + 3]

    steps = 0
    for y in range(height):
        for x in range(width):
            here = at(x, y)
            if here == background:
                continue
            for nx, ny in ((x + 1, y), (x, y + 1)):
                if nx < width and ny < height:
                    there = at(nx, ny)
                    if there != background and max(abs(a - b) for a, b in zip(here, there)) > STEP:
                        steps += 1
    return steps


class ShadedByNormals(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="xyzkit-normals-")
        self.addCleanup(shutil.rmtree, self.work)

    def render(self, name, *options):
        model = os.path.join(self.work, name)
        out = os.path.join(self.work, name + "-%d.png" % len(os.listdir(self.work)))
        run = xyzkit("render", model, out, "--style", "shaded", "--size", "%dx%d" % (SIZE, SIZE),
                     "--angles", "60,0,30", *options)
        self.assertEqual(run.returncode, 0, run.stderr)
        return rgb_pixels(out)

    def write(self, name, text):
        with open(os.path.join(self.work, name), "w") as f:
            f.write(text)

    def test_a_sphere_with_normals_is_smooth(self):
        self.write("sphere.obj", sphere_obj())
        smooth = facet_steps(self.render("sphere.obj"))
        flat = facet_steps(self.render("sphere.obj", "--normals", "faces"))
        self.assertGreater(flat, 200, "the faceted picture shows its facets")
        self.assertLess(3 * smooth, flat, (smooth, flat))
        # --normals file is the default where the file has them.
        self.assertEqual(self.render("sphere.obj", "--normals", "file"),
                         self.render("sphere.obj"))

    def test_without_normals_the_faces_light_themselves(self):
        self.write("plain.obj", sphere_obj(normals=False))
        self.write("sphere.obj", sphere_obj())
        self.assertEqual(self.render("plain.obj"), self.render("sphere.obj", "--normals", "faces"))
        self.assertEqual(self.render("plain.obj", "--normals", "file"), self.render("plain.obj"))

    def test_another_word_is_a_usage_error(self):
        self.write("sphere.obj", sphere_obj())
        run = xyzkit("render", os.path.join(self.work, "sphere.obj"),
                     os.path.join(self.work, "out.png"), "--normals", "smooth")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn("--normals", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.png")))


if __name__ == "__main__":
    unittest.main()
