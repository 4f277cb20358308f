#!/usr/bin/env python3
"""First frame of the two bare windows, interleaved, medians of RUNS (see CMakeLists.txt)."""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import startup  # noqa: E402

build = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
environment = dict(os.environ, QSG_RENDER_TIMING="1", QT_QPA_PLATFORM="xcb")
environment.setdefault("XDG_RUNTIME_DIR", "/tmp")
subjects = ["bare", "bare-with-update-libraries"]
frames = {name: [] for name in subjects}
for _ in range(runs):
    for name in subjects:
        frames[name].append(startup.first_frame(os.path.join(build, name), environment)[0])
for name in subjects:
    print(f"{name:28} first frame {statistics.median(frames[name]) * 1000:7.1f} ms   ({runs} runs)")
