"""xyzkit html end to end: the pages it writes, opened from file:// in one
headless chromium (WebGL on SwiftShader) with the network off, against
xyzkit render's pictures of the same sets, and the page's controls."""

import collections
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.action_chains import ActionChains

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "xyzkit"))
from browser import Browser  # noqa: E402
from xyzkit_run import xyzkit  # noqa: E402

REPO = os.environ["REPO"]
SAMPLES = os.path.join(REPO, "samples")
# A real model no one here wrote, made into our set by xyzkit convert.
REAL_MODEL = "/usr/share/assimp/models/OBJ/spider.obj"
FAILED_PICTURES = os.environ.get("PAGE_FAILED_PICTURES", tempfile.gettempdir())

browser = None
work = None


def setUpModule():
    global browser, work
    work = tempfile.mkdtemp(prefix="xyzkit-page-test-")
    browser = Browser()
    browser.viewport(800, 700)


def tearDownModule():
    if browser is not None:
        browser.close()
    shutil.rmtree(work, ignore_errors=True)


def make_page(prefix, name, *options):
    page = os.path.join(work, name + ".html")
    run = xyzkit("html", prefix, page, *options)
    assert run.returncode == 0, run.stderr
    return page


def data_lines(path):
    with open(path) as lines:
        return len([line for line in lines if line.strip() and not line.lstrip().startswith("#")])


def console_errors(log):
    return [entry for entry in log if entry["level"] in ("SEVERE", "ERROR")]


def colour_differences(page, rendered):
    """For each colour of either picture: its pixels in the render, in the
    page, and the pixels that have it in one and not in the other."""
    a, b = page.load(), rendered.load()
    counts = collections.Counter(rendered.getdata())
    shown = collections.Counter(page.getdata())
    apart = collections.Counter()
    for y in range(rendered.height):
        for x in range(rendered.width):
            if a[x, y] != b[x, y]:
                apart[a[x, y]] += 1
                apart[b[x, y]] += 1
    return {c: (counts[c], shown[c], apart[c]) for c in set(counts) | set(shown)}


def difference_picture(page, rendered):
    """White where the pictures agree; the render's colour where not."""
    out = Image.new("RGB", rendered.size, (255, 255, 255))
    a, b, o = page.load(), rendered.load(), out.load()
    for y in range(rendered.height):
        for x in range(rendered.width):
            if a[x, y] != b[x, y]:
                o[x, y] = b[x, y] if b[x, y] != (255, 255, 255) else (0, 0, 0)
    return out


class PageMatchesRender(unittest.TestCase):
    """The first frame is the render of the same set, colour by colour:
    the pixels of a colour found in one picture only are at most 10% of
    its pixels, and at most 10 for a colour of fewer than 100."""

    cases = [
        # (name, prefix, the options of both, WebGL 1 only)
        ("torus", os.path.join(SAMPLES, "torus"), [], False),
        ("torus-turned", os.path.join(SAMPLES, "torus"), ["--angles", "30,60,15"], False),
        ("torus-other", os.path.join(SAMPLES, "torus"), ["--angles", "45,45,45"], False),
        ("cube", os.path.join(SAMPLES, "cube"), [], False),
        ("cube-turned", os.path.join(SAMPLES, "cube"), ["--angles", "30,60,15"], False),
        ("cube-webgl1", os.path.join(SAMPLES, "cube"), ["--angles", "-20,35,200"], True),
        ("knot", os.path.join(SAMPLES, "knot"), [], False),
        ("knot-turned", os.path.join(SAMPLES, "knot"), ["--angles", "30,60,15"], False),
        ("knot-webgl1", os.path.join(SAMPLES, "knot"), ["--angles", "90,0,45"], True),
        ("spider", "spider", [], False),
        ("spider-turned", "spider", ["--angles", "30,60,15"], False),
        ("spider-webgl1", "spider", ["--angles", "-20,35,200"], True),
        # Render's camera and looks, taken by both through the same options.
        ("torus-camera", os.path.join(SAMPLES, "torus"),
         ["--azimuth", "30", "--elevation", "20", "--zoom", "1.2"], False),
        ("spider-camera", "spider", ["--up", "+z", "--azimuth", "-40", "--elevation", "-15"], False),
        ("cube-looks", os.path.join(SAMPLES, "cube"),
         ["--angles", "20,30,0", "--color", "orange", "--background", "#223344",
          "--line-width", "3", "--point-size", "5"], False),
        ("knot-looks", os.path.join(SAMPLES, "knot"),
         ["--color", "purple", "--line-width", "2", "--zoom", "0.7", "--up", "-x"], False),
    ]

    @classmethod
    def setUpClass(cls):
        spider = os.path.join(work, "spider")
        run = xyzkit("convert", REAL_MODEL, spider + ".xyz")
        assert run.returncode == 0, run.stderr

    def test_first_frame(self):
        for name, prefix, options, webgl1 in self.cases:
            with self.subTest(name):
                if not os.path.isabs(prefix):
                    prefix = os.path.join(work, prefix)
                png = os.path.join(work, name + ".png")
                run = xyzkit("render", prefix, png, "--size", "500x500", *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                page = make_page(prefix, name, "--size", "500x500", "--still", *options)
                log = browser.open(page, webgl1=webgl1)
                state = browser.state()
                self.assertEqual(console_errors(log), [])
                self.assertIsNone(state["error"])
                self.assertEqual(state["webgl"], 1 if webgl1 else 2)
                shown = browser.canvas_picture()
                rendered = Image.open(png).convert("RGB")
                self.assertEqual(shown.size, rendered.size)
                table = colour_differences(shown, rendered)
                report = ", ".join("%s: %d render, %d page, %d apart" % (c, *v)
                                   for c, v in sorted(table.items(), key=lambda i: -i[1][0]))
                print(name, report, file=sys.stderr)
                too_far = [c for c, (count, _, apart) in table.items()
                           if apart > (0.10 * count if count >= 100 else 10)]
                if too_far:
                    saved = os.path.join(FAILED_PICTURES, "page-" + name + "-difference.png")
                    difference_picture(shown, rendered).save(saved)
                    self.fail("%s: colours %s differ too much (%s); the difference is in %s"
                              % (name, too_far, report, saved))


    def test_webgl2_segments_as_webgl1_draws_them(self):
        """WebGL 2 draws the segments from textures, WebGL 1 by
        instancing: the same pixels, the ends' own colours included."""
        cases = [("torus", os.path.join(SAMPLES, "torus"), []),
                 ("knot by z", os.path.join(SAMPLES, "knot"), ["--color-by", "z"]),
                 ("knot shaded", os.path.join(SAMPLES, "knot"),
                  ["--style", "shaded", "--color-by", "y", "--line-width", "3"])]
        for name, prefix, options in cases:
            with self.subTest(name):
                page = make_page(prefix, "segments", "--size", "300x300", "--still",
                                 "--angles", "20,30,0", *options)
                pictures = []
                for webgl1 in (False, True):
                    log = browser.open(page, webgl1=webgl1)
                    self.assertEqual(console_errors(log), [])
                    self.assertEqual(browser.state()["webgl"], 1 if webgl1 else 2)
                    pictures.append(browser.canvas_picture())
                self.assertGreater(len(set(pictures[0].getdata())), 2, "drawn")
                self.assertEqual(pictures[0].tobytes(), pictures[1].tobytes())


class ShadedLookMatchesRender(unittest.TestCase):
    """The key s switches to the shaded look, which is render's --style
    shaded: the pixels off by more than 2 in a channel are at most 1% of
    the scene's (the faces' edges fall on other pixels now and then)."""

    # The colour of the lines and loose points, as bytes.
    UNLIT = (46, 56, 82)

    def compare(self, prefix, angles, webgl1=False, limit=0.01, options=()):
        png = os.path.join(work, "shaded.png")
        # render smooths the shaded style's edges; the page draws them aliased
        run = xyzkit("render", prefix, png, "--angles", angles, "--style", "shaded",
                     "--samples", "1", *options)
        self.assertEqual(run.returncode, 0, run.stderr)
        # Opened in the viewer's look (a model's own default is the shaded).
        log = browser.open(make_page(prefix, "shaded", "--size", "500x500", "--style", "viewer",
                                     "--angles", angles, "--still", *options), webgl1=webgl1)
        self.assertEqual(console_errors(log), [])
        frames = browser.state()["frames"]
        browser.driver.find_element("tag name", "body").send_keys("s")
        browser.wait_for("xyzkitView.frames > %d" % frames)
        self.assertEqual(browser.state()["style"], "shaded")
        self.assertIsNone(browser.state()["error"])
        self.assertEqual(console_errors(browser.driver.get_log("browser")), [])
        shown = browser.canvas_picture()
        rendered = Image.open(png).convert("RGB")
        a, b = shown.load(), rendered.load()
        scene = off = 0
        for y in range(rendered.height):
            for x in range(rendered.width):
                if b[x, y] != (255, 255, 255):
                    scene += 1
                if max(abs(a[x, y][k] - b[x, y][k]) for k in range(3)) > 2:
                    off += 1
        name = os.path.basename(prefix)
        print("shaded", name, angles, "%d of %d pixels off" % (off, scene), file=sys.stderr)
        self.assertGreater(scene, 0, "render drew nothing of " + name)
        # The lines and loose points are few pixels among the faces': each
        # of theirs must be found in the page too.
        unlit = [(x, y) for y in range(rendered.height) for x in range(rendered.width)
                 if b[x, y] == self.UNLIT]
        missed = sum(1 for x, y in unlit if a[x, y] != self.UNLIT)
        self.assertLessEqual(missed, max(2, 0.1 * len(unlit)),
                             "%d of the %d pixels of the lines and loose points" % (missed, len(unlit)))
        if off > limit * scene:
            saved = os.path.join(FAILED_PICTURES, "page-shaded-difference.png")
            difference_picture(shown, rendered).save(saved)
            self.fail("%d of %d pixels off; the difference is in %s" % (off, scene, saved))
        return shown

    def test_key_s(self):
        for angles in ("0,0,0", "30,60,15"):
            with self.subTest(angles):
                self.compare(os.path.join(SAMPLES, "torus"), angles)

    def test_camera_and_looks_as_render_takes_them(self):
        cases = [("--azimuth", "40", "--elevation", "25"),
                 ("--up", "+z", "--azimuth", "-30", "--zoom", "1.4"),
                 ("--color", "orange", "--line-width", "2")]
        for options in cases:
            with self.subTest(options):
                self.compare(os.path.join(SAMPLES, "torus"), "10,0,0", options=options)

    def test_a_concave_face_as_render_splits_it(self):
        """The ring of concave_polygon.obj, one face joined to its hole by
        an edge it runs twice, seen square on: the page's shaded look
        draws the triangles xyzkit splits it into, the hole open."""
        shown = self.compare("/usr/share/assimp/models/OBJ/concave_polygon.obj", "0,90,0")
        self.assertEqual(shown.getpixel((250, 250)), (255, 255, 255))

    def test_webgl1_faces_lines_and_points(self):
        """The torus on WebGL 1, the cube, the cube with a line and a
        point beside it, a point cloud, the lines viewer's knot."""
        # The points of the torus alone: each is a loose point of the
        # shaded look, a smoothed disc 2 pixels across.  Its edge pixels,
        # and those of the knot's aliased lines 1 pixel wide, follow the
        # sub-pixel places of the points (2 to 3% of them differ where the
        # two placings of the points round apart).
        cloud = os.path.join(work, "cloud")
        shutil.copyfile(os.path.join(SAMPLES, "torus.xyz"), cloud + ".xyz")
        # The cube with a line standing on its top and a point beside it,
        # which the shaded look draws with the faces.
        mast = os.path.join(work, "mast")
        with open(os.path.join(SAMPLES, "cube.xyz")) as cube, open(mast + ".xyz", "w") as out:
            out.write(cube.read() + "0 0 1\n0 0 1.8\n1.6 0.3 0\n")
        shutil.copyfile(os.path.join(SAMPLES, "cube.xyzf"), mast + ".xyzf")
        with open(mast + ".xyzl", "w") as out:
            out.write("9 10\n")
        cases = [("torus", os.path.join(SAMPLES, "torus"), "30,60,15", True, 0.01),
                 ("cube", os.path.join(SAMPLES, "cube"), "20,35,0", False, 0.01),
                 ("faces, a line and a point", mast, "-60,0,30", False, 0.01),
                 ("points alone", cloud, "60,0,30", False, 0.05),
                 ("lines", os.path.join(SAMPLES, "knot"), "30,0,0", False, 0.05)]
        for name, prefix, angles, webgl1, limit in cases:
            with self.subTest(name):
                self.compare(prefix, angles, webgl1, limit)


class PageColours(unittest.TestCase):
    """--style, --color-by and --background, as render takes them."""

    def open(self, prefix, name, *options):
        log = browser.open(make_page(prefix, name, "--size", "300x300", "--still", *options))
        self.assertEqual(console_errors(log), [])
        self.assertIsNone(browser.state()["error"])
        return browser.canvas_picture()

    def test_background_and_starting_style(self):
        torus = os.path.join(SAMPLES, "torus")
        for style in ("viewer", "shaded"):
            with self.subTest(style):
                shown = self.open(torus, "background-" + style, "--style", style,
                                  "--background", "#336699")
                self.assertEqual(shown.getpixel((0, 0)), (0x33, 0x66, 0x99))
                self.assertEqual(shown.getpixel((299, 299)), (0x33, 0x66, 0x99))
                self.assertEqual(browser.state()["style"], style)
                browser.driver.find_element("tag name", "body").send_keys("r")
                self.assertEqual(browser.state()["style"], style, "r goes back to the start")

    def test_color_by_z_matches_render(self):
        # The torus's points alone, in the viewer style: each point is its
        # height's colour.
        cloud = os.path.join(work, "colour-cloud")
        shutil.copyfile(os.path.join(SAMPLES, "torus.xyz"), cloud + ".xyz")
        for angles in ("0,0,0", "60,0,30"):
            with self.subTest(angles):
                png = os.path.join(work, "colour-cloud.png")
                run = xyzkit("render", cloud, png, "--size", "300x300", "--angles", angles,
                             "--color-by", "z", "--style", "viewer")
                self.assertEqual(run.returncode, 0, run.stderr)
                shown = self.open(cloud, "colour-cloud", "--angles", angles, "--color-by", "z",
                                  "--style", "viewer")
                rendered = Image.open(png).convert("RGB")
                a, b = shown.load(), rendered.load()
                drawn = [(x, y) for y in range(300) for x in range(300)
                         if b[x, y] != (255, 255, 255)]
                self.assertGreater(len(set(b[p] for p in drawn)), 20, "render used few colours")
                off = [p for p in drawn if max(abs(a[p][k] - b[p][k]) for k in range(3)) > 2]
                print("color-by z", angles, "%d of %d pixels off" % (len(off), len(drawn)),
                      file=sys.stderr)
                if len(off) > 0.05 * len(drawn):
                    saved = os.path.join(FAILED_PICTURES, "page-colour-difference.png")
                    difference_picture(shown, rendered).save(saved)
                    self.fail("%d of %d pixels off; the difference is in %s"
                              % (len(off), len(drawn), saved))

    def test_ply_colours_in_the_shaded_style(self):
        # Two red triangles and a blue point beside them.
        ply = os.path.join(work, "coloured.ply")
        with open(ply, "w") as out:
            out.write("ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\n"
                      "property float y\nproperty float z\nproperty uchar red\n"
                      "property uchar green\nproperty uchar blue\nelement face 2\n"
                      "property list uchar int vertex_indices\nend_header\n"
                      "-1 -1 0 255 0 0\n1 -1 0 255 0 0\n1 1 0 255 0 0\n-1 1 0 255 0 0\n"
                      "0 0 0.5 0 0 255\n"
                      "3 0 1 2\n3 0 2 3\n")
        png = os.path.join(work, "coloured.png")
        run = xyzkit("render", ply, png, "--size", "300x300", "--angles", "20,30,0",
                     "--samples", "1")
        self.assertEqual(run.returncode, 0, run.stderr)
        shown = self.open(ply, "coloured", "--angles", "20,30,0")
        self.assertEqual(browser.state()["style"], "shaded")
        rendered = Image.open(png).convert("RGB")
        a, b = shown.load(), rendered.load()
        drawn = [(x, y) for y in range(300) for x in range(300) if b[x, y] != (255, 255, 255)]
        # Lit red: no green or blue beyond the highlight's grey.
        red = [p for p in drawn if a[p][0] > a[p][1] + 60 and a[p][1] == a[p][2]]
        self.assertGreater(len(red), 0.9 * len(drawn), "the faces are not the file's red")
        off = [p for p in drawn if max(abs(a[p][k] - b[p][k]) for k in range(3)) > 2]
        self.assertLessEqual(len(off), 0.01 * len(drawn), "%d of %d" % (len(off), len(drawn)))
        # Opened in the viewer's look, the page keeps the viewer's colours
        # (as render's viewer style does: grey-green faces, a few red
        # points), and s shows the file's.
        def reddish(picture):
            return sum(1 for p in drawn if picture.getpixel(p)[0] > picture.getpixel(p)[1] + 60)

        self.assertLess(reddish(self.open(ply, "coloured-viewer", "--angles", "20,30,0",
                                         "--style", "viewer")), 0.1 * len(drawn))
        frames = browser.state()["frames"]
        browser.driver.find_element("tag name", "body").send_keys("s")
        browser.wait_for("xyzkitView.frames > %d" % frames)
        self.assertGreater(reddish(browser.canvas_picture()), 0.9 * len(drawn))


class PageControls(unittest.TestCase):
    """What a person does with the page, as the viewer's rules say."""

    def open(self, prefix, name, *options):
        log = browser.open(make_page(prefix, name, *options))
        self.assertEqual(console_errors(log), [])
        self.assertIsNone(browser.state()["error"])

    def canvas(self):
        return browser.driver.find_element("id", "view")

    def click(self):
        ActionChains(browser.driver).move_to_element(self.canvas()).click().perform()

    def test_click_follows_each_viewer(self):
        # The faces viewer: a click stops; the next starts about the next axis.
        self.open(os.path.join(SAMPLES, "torus"), "click-faces")
        self.assertEqual((browser.state()["turning"], browser.state()["axis"]), (True, 2))
        self.click()
        self.assertEqual((browser.state()["turning"], browser.state()["axis"]), (False, 2))
        self.click()
        self.assertEqual((browser.state()["turning"], browser.state()["axis"]), (True, 0))
        # The lines viewer: each click passes on to the next axis.
        self.open(os.path.join(SAMPLES, "knot"), "click-lines")
        axes = []
        for _ in range(3):
            self.click()
            axes.append(browser.state()["axis"])
        self.assertEqual(axes, [0, 1, 2])
        self.assertTrue(browser.state()["turning"])

    def test_drag_turns_and_wheel_zooms(self):
        self.open(os.path.join(SAMPLES, "cube"), "drag", "--still")
        before = browser.canvas_picture()
        (ActionChains(browser.driver).move_to_element(self.canvas()).click_and_hold()
         .move_by_offset(60, 30).release().perform())
        state = browser.state()
        self.assertFalse(state["turning"], "a drag is not a click")
        self.assertNotEqual(state["angles"][:2], [0, 0])
        browser.wait_for("xyzkitView.frames > 1")
        self.assertNotEqual(browser.canvas_picture().tobytes(), before.tobytes())
        # The wheel forward zooms in.
        box = browser.run("const r = document.getElementById('view').getBoundingClientRect();"
                          "return [r.x + r.width / 2, r.y + r.height / 2];")
        browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": "mouseWheel", "x": box[0], "y": box[1], "deltaX": 0, "deltaY": -200})
        browser.wait_for("xyzkitView.zoom > 1")

    def test_pinch_zooms_and_the_view_fills_the_window(self):
        self.open(os.path.join(SAMPLES, "torus"), "pinch", "--still")
        # The window but for the folded panel's line below the view.
        width, height, line = browser.run(
            "const c = document.getElementById('view');"
            "return [c.width, c.height, document.getElementById('panel').offsetHeight];")
        self.assertEqual((width, height + line), (800, 700))
        self.assertLess(line, 30)
        touch = browser.driver.execute_cdp_cmd
        apart = [(380, 350, 420, 350), (340, 350, 460, 350), (300, 350, 500, 350)]
        for k, (x1, y1, x2, y2) in enumerate(apart):
            touch("Input.dispatchTouchEvent", {
                "type": "touchStart" if k == 0 else "touchMove",
                "touchPoints": [{"x": x1, "y": y1, "id": 1}, {"x": x2, "y": y2, "id": 2}]})
        touch("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        browser.wait_for("xyzkitView.zoom > 2")
        self.assertFalse(browser.state()["turning"], "a pinch is not a click")

    def test_keys(self):
        self.open(os.path.join(SAMPLES, "torus"), "keys")
        body = browser.driver.find_element("tag name", "body")
        body.send_keys(" ")
        self.assertFalse(browser.state()["turning"])
        body.send_keys("x")
        self.assertEqual(browser.state()["axis"], 0)
        shown = "return getComputedStyle(document.getElementById('facts')).display !== 'none';"
        self.assertFalse(browser.run(shown), "the panel opens folded")
        body.send_keys("p")
        self.assertTrue(browser.run(shown))
        body.send_keys("p")
        self.assertFalse(browser.run(shown))
        body.send_keys("s")
        self.assertEqual(browser.state()["style"], "shaded")
        body.send_keys("r")
        state = browser.state()
        self.assertEqual((state["axis"], state["turning"], state["zoom"], state["style"]),
                         (2, True, 1, "viewer"))

    def test_turns_at_the_speed_asked(self):
        self.open(os.path.join(SAMPLES, "cube"), "speed", "--speed", "90")
        start = time.monotonic()
        first = browser.state()["angles"][2]
        time.sleep(1.0)
        turned = browser.state()["angles"][2] - first
        elapsed = time.monotonic() - start
        # Degrees of the clock: at most 90 a second, and not far less.
        self.assertGreater(turned, 45)
        self.assertLessEqual(turned, 90 * elapsed + 10)

    def test_panel_shows_counts_and_bounds(self):
        self.open(os.path.join(SAMPLES, "torus"), "panel")
        browser.driver.find_element("tag name", "body").send_keys("p")
        facts = browser.driver.find_element("id", "facts").text
        points, faces = (data_lines(os.path.join(SAMPLES, "torus" + tail))
                         for tail in (".xyz", ".xyzf"))
        self.assertIn("Points %d" % points, facts)
        self.assertIn("Faces %d" % faces, facts)
        for word in ("Minimum", "Maximum", "Range"):
            self.assertIn(word, facts)
        self.assertEqual(browser.run("return document.title;"), os.path.join(SAMPLES, "torus"))

    def test_hostile_title_is_text(self):
        # The folder's "<" and the name make "</script>" in the prefix.
        folder = os.path.join(work, "hostile<")
        os.makedirs(folder, exist_ok=True)
        name = "script><img src=x onerror=alert(1)>\u2028"
        prefix = os.path.join(folder, name)
        for tail in (".xyz", ".xyzf"):
            shutil.copyfile(os.path.join(SAMPLES, "cube" + tail), prefix + tail)
        self.open(prefix, "hostile")
        with self.assertRaises(NoAlertPresentException):
            browser.driver.switch_to.alert.text
        self.assertEqual(browser.run("return document.title;"), prefix)
        self.assertEqual(browser.run("return document.getElementById('name').textContent;"), prefix)
        self.assertEqual(browser.run("return document.getElementsByTagName('img').length;"), 0)
        self.assertEqual(browser.run("return document.scripts.length;"), 2)


class ShadedTurntable(unittest.TestCase):
    """The shaded look turns about the up axis and drags as a turntable: a
    y-up cylinder stays upright while it turns and through drags."""

    def cylinder(self):
        path = os.path.join(work, "cylinder.obj")
        import math
        n = 48
        with open(path, "w") as out:
            for y in (-1, 1):
                for k in range(n):
                    a = 2 * math.pi * k / n
                    out.write("v %.6f %d %.6f\n" % (0.5 * math.cos(a), y, 0.5 * math.sin(a)))
            for k in range(n):
                j = (k + 1) % n
                out.write("f %d %d %d %d\n" % (k + 1, j + 1, n + j + 1, n + k + 1))
            out.write("f " + " ".join(str(k + 1) for k in reversed(range(n))) + "\n")
            out.write("f " + " ".join(str(n + k + 1) for k in range(n)) + "\n")
        return path

    def assert_upright(self, when):
        """Each row's silhouette is centred on one vertical line."""
        shown = browser.canvas_picture()
        pixels = shown.load()
        middles = []
        for y in range(shown.height):
            row = [x for x in range(shown.width) if pixels[x, y] != (255, 255, 255)]
            if row:
                middles.append((row[0] + row[-1]) / 2)
        self.assertGreater(len(middles), 100, when + ": the cylinder is drawn")
        middles.sort()
        centre = middles[len(middles) // 2]
        # A row or two at the rims may be cut by a pixel.
        off = [m for m in middles if abs(m - centre) > 2]
        self.assertLessEqual(len(off), 2, "%s: %d rows off the vertical %.1f (%s)"
                             % (when, len(off), centre, off[:5]))

    def test_turns_and_drags_about_up(self):
        cylinder = self.cylinder()
        log = browser.open(make_page(cylinder, "cylinder", "--size", "400x400", "--speed", "90"))
        self.assertEqual(console_errors(log), [])
        state = browser.state()
        self.assertEqual(state["style"], "shaded")
        time.sleep(0.6)
        state = browser.state()
        self.assert_upright("turning")
        self.assertGreater(state["azimuth"], 20, "it turns about up")
        self.assertEqual(state["angles"], [0, 0, 0])
        canvas = browser.driver.find_element("id", "view")
        # A click stops the turntable; drags turn it.
        ActionChains(browser.driver).move_to_element(canvas).click().perform()
        self.assertFalse(browser.state()["turning"])
        drags = [("down", 0, 50), ("across", 90, 0), ("up and across", -70, -80)]
        for name, dx, dy in drags:
            before = browser.state()
            chain = ActionChains(browser.driver).move_to_element(canvas).click_and_hold()
            for _ in range(5):
                chain.move_by_offset(dx // 5, dy // 5)
            chain.release().perform()
            frames = browser.state()["frames"]
            browser.wait_for("xyzkitView.frames >= %d" % frames)
            after = browser.state()
            if dy:
                self.assertNotEqual(after["elevation"], before["elevation"], name)
            if dx:
                self.assertNotEqual(after["azimuth"], before["azimuth"], name)
            self.assertLessEqual(abs(after["elevation"]), 90)
            self.assertEqual(after["angles"], [0, 0, 0], name)
            self.assert_upright(name)


class FoldedPanel(unittest.TestCase):
    """The panel opens folded to one line in a corner, and covers no
    pixel of the model's first frame; p unfolds it."""

    RECTS = ("const r = (id) => { const b = document.getElementById(id).getBoundingClientRect();"
             " return [b.left, b.top, b.right, b.bottom]; };"
             "return [r('view'), r('panel'), window.innerWidth, window.innerHeight];")

    def covered_pixels(self, background):
        """The model's pixels of the canvas under the panel, and all its
        model's pixels."""
        view, panel, _, _ = browser.run(self.RECTS)
        shown = browser.canvas_picture()
        pixels = shown.load()
        model = under = 0
        for y in range(shown.height):
            for x in range(shown.width):
                if pixels[x, y] == background:
                    continue
                model += 1
                # The pixel's centre, in the window.
                cx, cy = view[0] + x + 0.5, view[1] + y + 0.5
                if panel[0] <= cx <= panel[2] and panel[1] <= cy <= panel[3]:
                    under += 1
        return under, model

    def test_folded_panel_covers_no_model_pixel(self):
        spider = os.path.join(work, "panel-spider")
        run = xyzkit("convert", REAL_MODEL, spider + ".xyz")
        self.assertEqual(run.returncode, 0, run.stderr)
        white = (255, 255, 255)
        cases = [("torus", os.path.join(SAMPLES, "torus"), (), white),
                 ("cube", os.path.join(SAMPLES, "cube"), (), white),
                 ("knot", os.path.join(SAMPLES, "knot"), (), white),
                 ("spider", spider, (), white),
                 ("cube shaded", os.path.join(SAMPLES, "cube"), ("--style", "shaded"), white),
                 ("torus 500x500", os.path.join(SAMPLES, "torus"), ("--size", "500x500"), white),
                 ("cube on black", os.path.join(SAMPLES, "cube"),
                  ("--background", "black", "--angles", "0,0,45"), (0, 0, 0))]
        for name, prefix, options, background in cases:
            with self.subTest(name):
                log = browser.open(make_page(prefix, "panel", "--still", *options))
                self.assertEqual(console_errors(log), [])
                under, model = self.covered_pixels(background)
                self.assertGreater(model, 1000, "the model is drawn")
                self.assertEqual(under, 0, "model pixels under the folded panel")
                view, panel, width, height = browser.run(self.RECTS)
                self.assertLess(panel[3] - panel[1], 30, "one line")
                self.assertEqual(panel[0], 0, "at the left")
                if "--size" not in options:
                    self.assertAlmostEqual(panel[3], height, delta=1, msg="at the bottom")
        # p unfolds it: the counts and the keys show.
        browser.driver.find_element("tag name", "body").send_keys("p")
        _, panel, _, _ = browser.run(self.RECTS)
        self.assertGreater(panel[3] - panel[1], 60)
        self.assertTrue(browser.driver.find_element("id", "facts").is_displayed())
        self.assertTrue(browser.driver.find_element("id", "keys").is_displayed())


class PageFile(unittest.TestCase):
    """The file itself, and the command's refusals."""

    def test_policy_allows_only_the_page_script_by_hash(self):
        with open(make_page(os.path.join(SAMPLES, "torus"), "policy"), encoding="utf-8") as text:
            page = text.read()
        policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page).group(1)
        self.assertNotIn("unsafe", policy)
        self.assertIn("default-src 'none'", policy)
        scripts = re.findall(r"<script>(.*?)</script>", page, re.S)
        self.assertEqual(len(scripts), 1)
        import base64
        digest = base64.b64encode(hashlib.sha256(scripts[0].encode()).digest()).decode()
        self.assertIn("script-src 'sha256-%s'" % digest, policy)
        self.assertNotRegex(page, r"(?i)(src|href)=\"(https?:|//)")

    def test_docs_page_is_current(self):
        # docs/torus.html is made by scripts/torus-page: it must carry
        # today's script, and the same data xyzkit writes now.
        with open(os.path.join(REPO, "docs", "torus.html"), encoding="utf-8") as text:
            docs = text.read()
        with open(os.path.join(REPO, "xyzkit", "page", "page.js"), encoding="utf-8") as text:
            script = text.read()
        self.assertIn("<script>" + script + "</script>", docs, "run scripts/torus-page")
        page = os.path.join(work, "docs-torus.html")
        run = xyzkit("html", "torus", page, cwd=SAMPLES)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(page, encoding="utf-8") as text:
            self.assertEqual(text.read(), docs, "run scripts/torus-page")

    def test_max_points_thins_a_cloud_and_refuses_a_mesh(self):
        cloud = os.path.join(work, "cloud")
        with open(cloud + ".xyz", "w") as out:
            for k in range(3000):
                out.write("%d %d %d\n" % (k % 17, k % 29, k))
        log = browser.open(make_page(cloud, "thin", "--max-points", "500"))
        self.assertEqual(console_errors(log), [])
        self.assertIn("500 of the 3000 points",
                      browser.driver.find_element("id", "note").text)
        run = xyzkit("html", os.path.join(SAMPLES, "torus"), os.path.join(work, "no.html"),
                     "--max-points", "10")
        self.assertEqual(run.returncode, 1)
        self.assertIn("a mesh is not thinned", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(work, "no.html")))

    def test_dense_mesh_note_only_on_a_page_that_opens_in_the_viewers_look(self):
        # 2 * 224 * 224 triangles: past the 100,000 of a dense mesh.
        side = 224
        prefix = os.path.join(work, "dense")
        with open(prefix + ".xyz", "w") as points:
            for j in range(side + 1):
                for i in range(side + 1):
                    points.write("%d %d %d\n" % (i, j, (i * j) % 7))
        with open(prefix + ".xyzf", "w") as faces:
            for j in range(side):
                for i in range(side):
                    a = j * (side + 1) + i + 1
                    faces.write("%d %d %d\n%d %d %d\n" % (a, a + 1, a + side + 2,
                                                          a, a + side + 2, a + side + 1))
        page = os.path.join(work, "dense.html")
        note = "xyzkit: dense mesh: --style shaded shows its shape\n"
        # A dense mesh opens shaded, as render draws it, unless the
        # viewer's look is asked for.
        for options, expected in [((), ""), (("--style", "shaded"), ""),
                                  (("--style", "viewer"), note)]:
            with self.subTest(options):
                run = xyzkit("html", prefix, page, *options)
                self.assertEqual((run.returncode, run.stderr), (0, expected))
        # A file that is not our set opens shaded: no note.
        off = os.path.join(work, "dense.off")
        run = xyzkit("convert", prefix, off)
        self.assertEqual(run.returncode, 0, run.stderr)
        run = xyzkit("html", off, page)
        self.assertEqual((run.returncode, run.stderr), (0, ""))

    def test_warns_past_20_mb(self):
        # Random floats do not compress: 1.7M points make a page of about
        # 27 MB, and 100k of them one of under 2 MB.
        import random
        cloud = os.path.join(work, "large")
        draw = random.Random(5)
        with open(cloud + ".xyz", "w") as out:
            out.writelines("%.7f %.7f %.7f\n" % (draw.random(), draw.random(), draw.random())
                           for _ in range(1700000))
        open(cloud + ".xyzl", "w").close()
        page = os.path.join(work, "large.html")
        run = xyzkit("html", cloud, page)
        self.assertEqual(run.returncode, 0, run.stderr)
        size = os.path.getsize(page)
        self.assertGreater(size, 20e6)
        self.assertEqual(run.stderr, "xyzkit: warning: %s is %.1f MB; mail often refuses more "
                         "than 20 MB\n" % (page, size / 1e6))
        run = xyzkit("html", cloud, page, "--max-points", "100000")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertLess(os.path.getsize(page), 2e6)

    def test_refusals(self):
        cases = [
            (["html", os.path.join(SAMPLES, "torus"), os.path.join(work, "x.png")], 2,
             "the output must end in .html or .htm"),
            (["html", os.path.join(work, "missing"), os.path.join(work, "x.html")], 1,
             "xyzkit: cannot render"),
            (["html", os.path.join(SAMPLES, "torus"), os.path.join(work, "x.html"),
              "--angles", "1,2"], 2, "--angles"),
            (["html", os.path.join(SAMPLES, "torus"), os.path.join(work, "x.html"),
              "--speed", "nan"], 2, "--speed"),
            (["html", os.path.join(SAMPLES, "torus"), os.path.join(work, "x.html"),
              "--background", "nocolour"], 2, "--background"),
            (["html", os.path.join(SAMPLES, "torus"), os.path.join(work, "x.html"),
              "--color-by", "file"], 1, "--color-by file, but it holds no colours"),
        ]
        for args, status, message in cases:
            with self.subTest(args[-1]):
                run = xyzkit(*args)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(os.path.join(work, "x.html")))


if __name__ == "__main__":
    unittest.main()
