"""Reads one file with xyzio.read in a fresh interpreter and prints, as
JSON, the bytes of the arrays and the peak of the process's anonymous
memory (RssAnon, sampled every half millisecond while the lock is free)
above what it held before the reading.  File-backed pages (the mapped file
itself) are not anonymous memory and are not counted.

Usage: memory_probe.py FILE [THREADS]"""

import json
import sys
import threading
import time

import xyzio


def rss_anon():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no RssAnon in /proc/self/status")


def main():
    path = sys.argv[1]
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else None
    before = rss_anon()
    peak = [before]
    done = threading.Event()

    def sample():
        while not done.is_set():
            peak[0] = max(peak[0], rss_anon())
            time.sleep(0.0005)

    sampler = threading.Thread(target=sample)
    sampler.start()
    mesh = xyzio.read(path, threads=threads)
    done.set()
    sampler.join()
    peak[0] = max(peak[0], rss_anon())
    arrays = [mesh.points, mesh.faces.indices, mesh.faces.offsets, mesh.lines.indices,
              mesh.lines.offsets] + ([mesh.colors] if mesh.colors is not None else [])
    print(json.dumps({"arrays": sum(a.nbytes for a in arrays), "peak": peak[0] - before}))


main()
