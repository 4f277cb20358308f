#!/usr/bin/env bash
# How long the README's run command takes to show its window, from a fresh clone of REPO: wall
# time until the window is mapped on a virtual display, and the CPU time its finished builds used
# by then (which other work on the machine does not inflate).
#   benchmarks/demo_wait.sh REPO
set -u
repo=$(cd "$1" && pwd)
clone=$(mktemp -d)
git clone -q "$repo" "$clone" && cd "$clone" || exit 1
Xvfb :77 -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:77
start=$(date +%s)
setsid bash scripts/run >"$clone/run.log" 2>&1 &
run=$!
while kill -0 $run 2>/dev/null; do
  if xdotool search --name "Solvane Demo" >/dev/null 2>&1; then
    read -r -a stat </proc/$run/stat
    ticks=$(getconf CLK_TCK)
    echo "window after $(($(date +%s) - start)) s wall; builds used $(((stat[15] + stat[16]) / ticks)) s CPU"
    break
  fi
  sleep 1
done
kill -- -$run 2>/dev/null
sleep 1
pkill -f "$clone/demo"
kill $xvfb
rm -rf "$clone"
