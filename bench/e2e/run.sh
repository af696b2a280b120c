#!/usr/bin/env bash
# End-to-end benchmark of the terminal against the peers' serial-terminal harness: the harness's deterministic
# 2 MiB workload through a pseudo-terminal into the terminal's view and log, under Xvfb, as one more row of a
# copy of its peers.conf; reports seconds and MB/s for the 2 MiB, CPU share at 480 B/s (4800 baud line rate),
# peak resident memory and the time to the first window, side by side with the peers that are installed, and
# the terminal's 2 MiB rate as a share of cat's.
# Builds an optimised terminal first. The harness is not part of the project: it is taken from
# Q7400_PEER_HARNESS, or from ../shared/bench beside the clone when that exists.
#
# usage: bench/e2e/run.sh [-r REPS] [-m MODES] [-p PEERS]   (defaults: 3 repetitions, fast,line,
#                                                           the terminal and every installed peer)
# Environment: Q7400_PEER_HARNESS (the harness folder, holding peers.sh and peers.conf), Q7400_E2E_ARGS (more
#   arguments for the terminal, e.g. "--messages"), Q7400_BENCH_BUILD
#   (build folder, default build/bench-e2e), Q7400_BENCH_OUT (results folder), and the harness's own
#   variables (WORKLOAD_SIZE, LINE_SECONDS, ...).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
HARNESS=${Q7400_PEER_HARNESS:-$ROOT/../shared/bench}
BUILD=${Q7400_BENCH_BUILD:-$ROOT/build/bench-e2e}
# The harness starts the peer from its own run folder: a relative build folder would name no program there.
[[ $BUILD == /* ]] || BUILD=$PWD/$BUILD
REPS=3
MODES=fast,line
PEERS=
while getopts "r:m:p:h" opt; do
    case $opt in
    r) REPS=$OPTARG ;;
    m) MODES=$OPTARG ;;
    p) PEERS=$OPTARG ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
    esac
done

if [ ! -f "$HARNESS/peers.sh" ]; then
    echo "bench/e2e/run.sh: no peer harness at $HARNESS; set Q7400_PEER_HARNESS to the folder holding peers.sh." >&2
    exit 2
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ7400_TESTS=OFF -DQ7400_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target q7400 >/dev/null

WORK=$(mktemp -d -t q7400-e2e-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cp -r "$HARNESS/." "$WORK/"
cp "$HERE/peer-q7400.sh" "$WORK/"
printf 'q7400 | x11 | {BENCH}/peer-q7400.sh %q {DEV} {LOG}\n' "$BUILD/src/app/q7400" >>"$WORK/peers.conf"

if [ -z "$PEERS" ]; then
    PEERS=q7400,raw-cat
    for p in picocom minicom cutecom; do
        command -v "$p" >/dev/null && PEERS="$PEERS,$p"
    done
    command -v picocom >/dev/null && command -v xterm >/dev/null && PEERS="$PEERS,picocom-xterm"
fi
OUT=${Q7400_BENCH_OUT:-$ROOT/build/bench-e2e-results}
mkdir -p "$OUT"
bash "$WORK/peers.sh" -r "$REPS" -m "$MODES" -p "$PEERS" -c "$WORK/peers.conf" -o "$OUT"
summary=$(ls -t "$OUT"/summary-*.md | head -n 1)
echo
cat "$summary"
echo
# The terminal's 2 MiB time against the pty itself (cat): the medians of this run's fast feeds.
python3 - "$(ls -t "$OUT"/raw-*.jsonl | head -n 1)" <<'PY'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
def wall(peer):
    return [r["t_log_s"] for r in runs
            if r.get("peer") == peer and r.get("mode") == "fast" and r.get("ok") and r.get("t_log_s")]
q, c = wall("q7400"), wall("raw-cat")
if q and c:
    mq, mc = statistics.median(q), statistics.median(c)
    print(f"End to end: q7400 {mq:.3f} s, cat {mc:.3f} s (medians of {len(q)} and {len(c)} runs): "
          f"{100 * mc / mq:.0f} % of cat's rate (goal: at least 80 %).")
PY
echo "Goals for q7400: >= 15 MB/s for the 2 MiB, <= 1 % of a core at 480 B/s, peak RSS < 80 MiB, first window < 0.3 s."
echo "Results: $summary"
