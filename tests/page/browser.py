"""One headless chromium driven through chromedriver, with WebGL on
SwiftShader, for the tests of xyzkit's page.  Debian's chromium package
installs the real binary under /usr/lib/chromium; /usr/bin/chromium is a
wrapper script that adds flags of its own."""

import base64
import io
import os
import shutil
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = os.environ.get("CHROMIUM", "/usr/lib/chromium/chromium")
CHROMEDRIVER = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")

# Pretends the browser has WebGL 1 only, before any script of the page.
WEBGL1_ONLY = """
(() => {
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    return kind === 'webgl2' ? null : get.call(this, kind, options);
  };
})();
"""


class Browser:
    def __init__(self):
        for path in (CHROMIUM, CHROMEDRIVER):
            if not os.access(path, os.X_OK):
                raise RuntimeError("cannot run " + path + " (Debian's chromium and chromium-driver)")
        self.profile = tempfile.mkdtemp(prefix="xyzkit-page-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--force-device-scale-factor=1", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-gpu-sandbox", "--user-data-dir=" + self.profile):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        # No request leaves the browser while the pages are open.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
        self.before_load = None

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def viewport(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def open(self, path, webgl1=False, timeout=60):
        """Loads the page at path and waits for its first frame; the
        console's messages of the load come back."""
        if self.before_load is not None:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": self.before_load})
            self.before_load = None
        if webgl1:
            self.before_load = self.driver.execute_cdp_cmd(
                "Page.addScriptToEvaluateOnNewDocument", {"source": WEBGL1_ONLY})["identifier"]
        self.driver.get_log("browser")
        self.driver.get("file://" + os.path.abspath(path))
        self.wait_for("window.xyzkitView && (xyzkitView.ready || xyzkitView.error !== null)",
                      timeout)
        return self.driver.get_log("browser")

    def wait_for(self, condition, timeout=20):
        end = time.monotonic() + timeout
        while not self.run("return !!(" + condition + ");"):
            if time.monotonic() > end:
                raise AssertionError("the page never had " + condition)
            time.sleep(0.05)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.run("return JSON.parse(JSON.stringify(window.xyzkitView));")

    def canvas_picture(self):
        """The canvas as an RGB PIL image."""
        url = self.run("return document.getElementById('view').toDataURL('image/png');")
        data = base64.b64decode(url.split(",", 1)[1])
        return Image.open(io.BytesIO(data)).convert("RGB")
