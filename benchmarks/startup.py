#!/usr/bin/env python3
"""Start-up figures: time from process start to the first frame drawn, and peak RSS, for the
application, for the same page written with Qt Quick Controls' stock Material style, and for a
bare Qt Quick window with one label, each started several times on the same virtual X screen,
interleaved. Prints medians and the ratios app/stock and app/bare. Figures, not a pass/fail test.

The application's update feed is served on loopback, as the build names it, so that the
figures include the start-up update configuration and its check.

Run: xvfb-run -a -s "-screen 0 1280x900x24" benchmarks/startup.py build/release [runs] [NAME=PROGRAM ...]
(on X11; QT_QPA_PLATFORM set outside names another platform, and set empty leaves the choice to Qt)
Each NAME=PROGRAM (another build of the application, say) is measured in the same runs and
reported against the stock page too.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from urllib.parse import urlparse

FEED = """<?xml version="1.0"?>
<rss version="2.0" xmlns:upd="urn:solvane:update"><channel>
<item><title>Current</title><upd:version>0.0.1</upd:version>
<enclosure url="http://127.0.0.1/old.tar.gz" length="1"/></item></channel></rss>"""


def serve_feed(build):
    """Serves an up-to-date feed where the build looks for it; returns the server process."""
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    server = urlparse(re.search(r"^SOLVANE_UPDATE_SERVER:STRING=(.*)$", cache, re.M).group(1))
    root = tempfile.mkdtemp()
    os.makedirs(os.path.join(root, "dist"))
    with open(os.path.join(root, "dist", "appcast.xml"), "w") as feed:
        feed.write(FEED)
    return subprocess.Popen([sys.executable, "-m", "http.server", str(server.port or 80), "--bind",
                             server.hostname, "--directory", root],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def first_frame(executable, environment):
    """Seconds from start to the first frame that drew the scene, and the peak RSS in KiB.

    The threaded render loop reports a first "frame rendered" before its window is ready, with
    nothing drawn (no renderer pass, 0 ms); the frame counted is the first one completed after
    the scene graph's renderer ran ("time in renderer").
    """
    started = time.monotonic()
    process = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        deadline = started + 30
        renderer_ran = False
        for line in process.stderr:
            if "time in renderer" in line:
                renderer_ran = True
            elif renderer_ran and "frame rendered" in line.lower():
                elapsed = time.monotonic() - started
                break
            if time.monotonic() > deadline:
                raise RuntimeError(f"{executable} drew no frame within 30 s")
        else:
            raise RuntimeError(f"{executable} ended before its first frame")
        time.sleep(0.5)  # let the first frame's allocations settle before reading the peak
        with open(f"/proc/{process.pid}/status") as status:
            peak = next(int(l.split()[1]) for l in status if l.startswith("VmHWM:"))
        return elapsed, peak
    finally:
        process.kill()
        process.wait()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    # X11 unless the caller names a platform (QT_QPA_PLATFORM= leaves the choice to Qt, as a
    # desktop's launcher does; wayland with WAYLAND_DISPLAY measures a Wayland session).
    environment = dict(os.environ, QSG_RENDER_TIMING="1")
    environment.setdefault("QT_QPA_PLATFORM", "xcb")
    environment.setdefault("XDG_RUNTIME_DIR", "/tmp")
    # A home of its own, so the application's remembered state does not change its start.
    environment["HOME"] = os.path.abspath(os.path.join(build, "benchmark-home"))
    os.makedirs(environment["HOME"], exist_ok=True)
    subjects = {"app": os.path.join(build, "app", "solvane-demo"),
                "stock": os.path.join(build, "benchmarks", "stock-material-page"),
                "bare": os.path.join(build, "benchmarks", "bare-window")}
    others = dict(argument.split("=", 1) for argument in sys.argv[3:])
    subjects.update(others)
    results = {name: [] for name in subjects}
    feed_server = serve_feed(build)
    time.sleep(0.5)
    try:
        for _ in range(runs):  # interleaved, so drift affects both alike
            for name, executable in subjects.items():
                results[name].append(first_frame(executable, environment))
    finally:
        feed_server.kill()
    medians = {}
    for name, samples in results.items():
        times = statistics.median(s[0] for s in samples) * 1000
        peak = statistics.median(s[1] for s in samples) / 1024
        medians[name] = (times, peak)
        print(f"{name:5} first frame {times:7.1f} ms   peak RSS {peak:6.1f} MiB   ({runs} runs)")
    for baseline in ("stock", "bare"):
        print(f"ratio app/{baseline}: start-up {medians['app'][0] / medians[baseline][0]:.2f}x, "
              f"peak RSS {medians['app'][1] / medians[baseline][1]:.2f}x")
    for name in others:
        print(f"ratio {name}/stock: start-up {medians[name][0] / medians['stock'][0]:.2f}x, "
              f"peak RSS {medians[name][1] / medians['stock'][1]:.2f}x")


if __name__ == "__main__":
    main()
