"""Runs xyzkit with no X display and reads its pictures back with PIL.
XYZKIT holds the path of the built program."""

import os
import subprocess

from PIL import Image

XYZKIT = os.environ.get("XYZKIT", "xyzkit")


def headless_env(extra=None):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(extra or {})
    return env


def xyzkit(*args, cwd=None, env=None, umask=None, timeout=120, stderr=subprocess.PIPE):
    """The completed run of xyzkit with args, DISPLAY unset."""
    return subprocess.run([XYZKIT] + [str(a) for a in args], cwd=cwd, env=headless_env(env),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr,
                          text=True, timeout=timeout,
                          preexec_fn=None if umask is None else (lambda: os.umask(umask)))


def rgb_pixels(path_or_image):
    """(width, height, bytes) of an image file or a PIL image as 8-bit RGB."""
    image = path_or_image if isinstance(path_or_image, Image.Image) else Image.open(path_or_image)
    rgb = image.convert("RGB")
    return rgb.width, rgb.height, rgb.tobytes()


def differing_pixels(a, b):
    """The number of pixels at which two (width, height, bytes) differ."""
    assert a[:2] == b[:2], (a[:2], b[:2])
    return sum(1 for k in range(0, len(a[2]), 3) if a[2][k:k + 3] != b[2][k:k + 3])
