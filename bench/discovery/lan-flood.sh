#!/usr/bin/env bash
# LAN discovery under a flood of made-up nodes, measured in a private network
# of namespaces (tests/netns/netns-run.sh; needs root): node1 watches, host 2
# sends 40,000 online datagrams of made-up nodes (2,000 a second, each asking
# for feedback), node3 starts 3 s into the flood. Each run is the netns test
# lanscenariotest floodOfMadeUpNodes; its FLOOD line gives the figures.
#
#   bench/discovery/lan-flood.sh [--runs N] [--build DIR] [--baseline-tool PATH] [--count N] [--rate R]
#
# --build          build folder with discovery/lanscenariotest and
#                  tools/zb310a-lan/zb310a-lan (default: build)
# --baseline-tool  another zb310a-lan (for example one built from an older
#                  commit) measured in the same runs, alternating with ours
# --runs           runs per tool (default 3)
# --count, --rate  another flood: N datagrams, R a second (default 40000, 2000)
#
# Prints one line per run, then min/median/max per figure and tool and the
# ratio of the medians (ours / baseline).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
runs=3
baseline=""
count=40000
rate=2000
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --baseline-tool) baseline="$2"; shift 2 ;;
    --count) count="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    *) echo "lan-flood: unknown option $1" >&2; exit 2 ;;
  esac
done
if ! [[ "$runs" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ && "$rate" =~ ^[0-9]+$ ]] || [ "$runs" -lt 1 ] \
   || [ "$runs" -gt 50 ] || [ "$count" -lt 1 ] || [ "$rate" -lt 1 ] || [ $((count / rate)) -gt 40 ]; then
  echo "lan-flood: --runs must be 1 to 50, --count and --rate positive, a flood at most 40 s" >&2
  exit 2
fi
test_program=$build/discovery/lanscenariotest
ours=$build/tools/zb310a-lan/zb310a-lan
for f in "$test_program" "$ours" ${baseline:+"$baseline"}; do
  [ -x "$f" ] || { echo "lan-flood: $f is missing (build the tests and zb310a-lan first)" >&2; exit 2; }
done

results=$(mktemp)
trap 'rm -f "$results"' EXIT

run_one() {
  local label=$1 tool=$2 output line
  output=$(ZB310A_LAN_TOOL=$tool ZB310A_LAN_FLOOD_NODES=$root/discovery/tests/floodnodes.py \
           ZB310A_LAN_FLOOD_COUNT=$count ZB310A_LAN_FLOOD_RATE=$rate \
           QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
           bash "$root/tests/netns/netns-run.sh" --hosts 3 --timeout 80 -- \
           "$test_program" floodOfMadeUpNodes 2>&1) || true
  if grep -q "needs the namespace network" <<<"$output"; then
    echo "lan-flood: needs root (network namespaces)" >&2
    exit 77
  fi
  line=$(grep -o 'FLOOD {.*}' <<<"$output" | head -n 1 | cut -c7-)
  [ -n "$line" ] || line='{"failed":true}'
  echo "$label $line" | tee -a "$results"
}

for ((i = 1; i <= runs; i++)); do
  # Alternate which tool goes first, so that neither always meets a warmer machine.
  if [ -n "$baseline" ] && [ $((i % 2)) -eq 0 ]; then
    run_one baseline "$baseline"; run_one ours "$ours"
  else
    run_one ours "$ours"; [ -z "$baseline" ] || run_one baseline "$baseline"
  fi
done

python3 - "$results" <<'PY'
import json, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    label, _, data = line.partition(" ")
    runs.setdefault(label, []).append(json.loads(data))
figures = ["realNodeSeenAfterMs", "observerLogBytes", "observerDatagramsSent", "madeUpNodesSeen"]
medians = {}
for label, items in runs.items():
    print(f"{label}: {len(items)} runs")
    for figure in figures:
        values = [r[figure] for r in items if figure in r]
        if not values:
            continue
        if figure == "realNodeSeenAfterMs":
            unseen = [v for v in values if v < 0]
            if unseen:
                lasted = [r["floodLastedAfterRealNodeMs"] for r in items if r.get(figure, 0) < 0]
                print(f"  {figure}: not seen while the flood lasted in {len(unseen)} of {len(values)} runs"
                      f" (the flood went on {min(lasted)}..{max(lasted)} ms after node3's first announcement)")
                medians[(label, "unseen")] = True
            values = [v for v in values if v >= 0]
            if not values:
                continue
        med = statistics.median(values)
        medians[(label, figure)] = med
        print(f"  {figure}: min {min(values)} median {med} max {max(values)}")
if "baseline" in runs:
    print("ratio of medians, ours / baseline:")
    for figure in figures:
        a, b = medians.get(("ours", figure)), medians.get(("baseline", figure))
        if figure == "realNodeSeenAfterMs" and (("ours", "unseen") in medians or ("baseline", "unseen") in medians):
            print(f"  {figure}: no ratio (not seen in some runs)")
            continue
        if a is not None and b:
            print(f"  {figure}: {a / b:.4f}")
PY
