#!/usr/bin/env bash
# Builds the benchmarks and prints one table of their figures: each benchmark's time, and every
# ratio it reports next to its goal (met or missed), with the figures it was computed from.
#
#   scripts/bench.sh [BUILD_DIR] [--quick] [--only NAME,...]
#
# Runs build/engine_bench, settings_bench, render_bench and window_bench (the last under Xvfb
# when there is no display). --quick runs each benchmark for a short minimum time and leaves each
# scene's window idle 6 s instead of 30 s. --only runs just the named binaries (e.g. --only
# engine_bench,settings_bench); the table then takes the others' figures from their last run.
# The raw JSON of each run is kept in BUILD_DIR/bench-results/. Load on the machine shows in
# every figure; the ratios pair each figure with its reference in the same run, so they are the
# steadier read.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
quick=0
only=""
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --only)
            [ $# -ge 2 ] || { echo "bench.sh: --only takes a list of benchmark binaries" >&2; exit 2; }
            only=",$2,"
            shift
            ;;
        -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
        *) dir="$1" ;;
    esac
    shift
done
for n in ${only//,/ }; do
    case "$n" in
        engine_bench | settings_bench | render_bench | window_bench) ;;
        *) echo "bench.sh: --only: no benchmark binary \"$n\" (engine_bench, settings_bench, render_bench, window_bench)" >&2; exit 2 ;;
    esac
done
jobs="${QUIBBET_JOBS:-4}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBBET_BENCH=ON >/dev/null
cmake --build "$dir" --parallel "$jobs" >/dev/null
out="$dir/bench-results"
mkdir -p "$out"
extra=()
[ "$quick" = 1 ] && extra+=(--benchmark_min_time=0.2)
# The window's idle CPU share: 30 s a scene, one window at a time (about 10 minutes); --quick 6 s.
[ "$quick" = 1 ] && export QUIBBET_IDLE_SECONDS="${QUIBBET_IDLE_SECONDS:-6}"

run() {  # NAME [launcher...]
    local name="$1"
    shift
    if [ -n "$only" ] && [[ "$only" != *",$name,"* ]]; then
        return 0
    fi
    echo "running $name ..." >&2
    if ! "$@" "$dir/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json "${extra[@]}" \
        >"$out/$name.txt" 2>&1; then
        echo "$name failed; see $out/$name.txt" >&2
    fi
}

run engine_bench
run settings_bench
run render_bench
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    run window_bench
elif command -v xvfb-run >/dev/null; then
    run window_bench xvfb-run -a -s "-screen 0 720x1280x24"
else
    echo "window_bench skipped: no display and no xvfb-run" >&2
fi

cores="$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'))"
echo "machine: $cores, load average $(cut -d' ' -f1-3 /proc/loadavg) after the run"
python3 - "$out" <<'PY'
import json, os, re, sys

out = sys.argv[1]
rows = []
notes = []
for name in ["engine_bench", "settings_bench", "render_bench", "window_bench"]:
    path = os.path.join(out, name + ".json")
    if not os.path.exists(path):
        continue
    try:
        with open(path) as f:
            data = json.load(f)
    except ValueError:
        notes.append(f"{name}: no readable results")
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        bench = re.sub(r"/(min_time|iterations|real_time|manual_time)[^/]*", "", b["name"])
        if b.get("error_occurred"):
            rows.append((name, bench, "skipped: " + b.get("error_message", ""), "", "", ""))
            continue
        known = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                 "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                 "error_occurred", "error_message", "label"}
        counters = {k: v for k, v in b.items() if k not in known and isinstance(v, (int, float))}
        ratios = [k for k in counters if k == "ratio" or k.endswith("_ratio") or k.endswith("ratio_to_goal")]
        figures = {k: v for k, v in counters.items() if k not in ratios and not k.startswith("goal") and not k.endswith("_goal")}
        time = f"{b['real_time']:.4g} {b['time_unit']} (cpu {b['cpu_time']:.3g})"
        fig = ", ".join(f"{k}={v:.4g}" for k, v in figures.items())
        if not ratios:
            rows.append((name, bench, time, fig, "", ""))
        for k in ratios:
            if k.endswith("ratio_to_goal"):
                goal = 1.0
            elif k == "ratio":
                goal = counters.get("goal")
            else:
                goal = counters.get(k[: -len("ratio")] + "goal", counters.get("goal"))
            r = counters[k]
            verdict = "" if goal is None else ("met" if r <= goal else "MISSED")
            label = bench if k == "ratio" else f"{bench} [{k}]"
            # A goal in units (goal_us, goal_ms, ...) is the reference of a ratio against 1.
            units = [f"{g[5:]} {counters[g]:g}" for g in counters if g.startswith("goal_") and not g.endswith("ratio")]
            target = "" if goal is None else f"<= {goal:g}x" + (f" ({', '.join(units)})" if units else "")
            rows.append((name, label, time, fig, f"{r:.3g}x", f"{target} {verdict}".strip()))
    # Ratios between two rows of one run: the press frame at 16 times the dimples against 1x.
    by = {re.sub(r"/(min_time|iterations|real_time|manual_time)[^/]*", "", b["name"]): b
          for b in data.get("benchmarks", []) if b.get("run_type") != "aggregate" and not b.get("error_occurred")}
    for label, top, ref, goal in [("press frame as the board grows, 16x / 1x", "BM_PressFrameAsTheBoardGrows/16",
                                   "BM_PressFrameAsTheBoardGrows/1", 1.5)]:
        if top in by and ref in by and by[ref].get("frame_us"):
            r = by[top]["frame_us"] / by[ref]["frame_us"]
            fig = f"16x={by[top]['frame_us']:.4g} us, 1x={by[ref]['frame_us']:.4g} us"
            rows.append((name, label, "", fig, f"{r:.3g}x", f"<= {goal:g}x " + ("met" if r <= goal else "MISSED")))
    # Lines a benchmark prints itself next to its goal.
    txt = os.path.join(out, name + ".txt")
    if os.path.exists(txt):
        for line in open(txt, errors="replace"):
            line = re.sub(r"\x1b\[[0-9;]*m", "", line)  # colour codes
            if "goal" in line and not line.startswith(("BM_", "-", "Benchmark")):
                notes.append(f"{name}: {line.rstrip()}")

head = ("binary", "benchmark", "time (real, cpu)", "figures", "ratio", "goal")
width = [max(len(str(r[i])) for r in rows + [head]) for i in range(4)]
width[3] = min(width[3], 90)
def fmt(r):
    f = r[3] if len(r[3]) <= 90 else r[3][:87] + "..."
    return f"{r[0]:<{width[0]}}  {r[1]:<{width[1]}}  {r[2]:>{width[2]}}  {f:<{width[3]}}  {r[4]:>7}  {r[5]}"
print(fmt(head))
print("-" * (sum(width) + 30))
for r in rows:
    print(fmt(r))
if notes:
    print()
    for n in notes:
        print(n)

# The performance goals, one line each: the figure against its reference from the same run.
every = {}
for name in ["engine_bench", "render_bench", "window_bench"]:
    path = os.path.join(out, name + ".json")
    try:
        with open(path) as f:
            for b in json.load(f).get("benchmarks", []):
                if b.get("run_type") != "aggregate" and not b.get("error_occurred"):
                    every[re.sub(r"/(min_time|iterations|real_time|manual_time)[^/]*", "", b["name"])] = b
    except (OSError, ValueError):
        pass
def family(prefix, suffix=""):
    return {k[len(prefix):-len(suffix) if suffix else None]: v for k, v in every.items()
            if k.startswith(prefix) and k.endswith(suffix) and "/" not in k[len(prefix):len(k) - len(suffix)]}
goals = []
def worst(label, rows, value, ref, goal, unit, beside=None):
    if not rows:
        goals.append((label, "not measured", "", f"<= {goal:g}x", ""))
        return
    ratios = {k: value(b) / ref(b) for k, b in rows.items() if ref(b)}
    met = sum(1 for r in ratios.values() if r <= goal)
    top = max(ratios, key=ratios.get)
    figure = f"worst {top}: {value(rows[top]):.3g} {unit} against {ref(rows[top]):.3g} {unit}"
    if beside:
        figure += beside(rows[top])
    figure += f"; met in {met} of {len(ratios)}"
    goals.append((label, figure, f"{ratios[top]:.3g}x", f"<= {goal:g}x", "met" if met == len(ratios) else "MISSED"))
# A press frame's share in the settings commit, next to a bare upsert on the same disk.
def commit(b):
    if "commit_us" not in b:
        return ""
    return (f" (of it {b['commit_us']:.3g} us in settings commits, {b.get('commit_p50_us', 0):.3g} us a commit at the median;"
            f" a bare upsert {b.get('bare_upsert_us', 0):.3g} us in the same run)")
worst("frame with a press, per scene", family("BM_FrameWithAPressEveryFrame/"), lambda b: b["frame_us"], lambda b: 15.0, 1.0, "us",
      commit)
worst("paying press, per scene", family("BM_PayingPress/"), lambda b: b["frame_us"], lambda b: 15.0, 1.0, "us", commit)
worst("frame in which only a finger moves", family("BM_FrameWithOnlyAPointerMoving/"), lambda b: b["frame_us"], lambda b: 5.0, 1.0, "us")
grow = {k: v for k, v in every.items() if k.startswith("BM_PressFrameAsTheBoardGrows/")}
if "BM_PressFrameAsTheBoardGrows/16" in grow and "BM_PressFrameAsTheBoardGrows/1" in grow:
    one = grow["BM_PressFrameAsTheBoardGrows/1"]["frame_us"]
    worst("press frame as the board grows, 16x", {"16x": grow["BM_PressFrameAsTheBoardGrows/16"]},
          lambda b: b["frame_us"], lambda b: one, 1.5, "us")
else:
    worst("press frame as the board grows, 16x", {}, None, None, 1.5, "")
worst("render per scene at 720x1280 against a bare clear", family("BM_RenderSceneNextToBareClear/"),
      lambda b: b["frame_ms"], lambda b: b["bare_ms"], 3.0, "ms")
worst("render per scene at 1080x2400 against a bare clear", family("BM_RenderSceneNextToBareClear/", "/1080x2400"),
      lambda b: b["frame_ms"], lambda b: b["bare_ms"], 3.0, "ms")
ff = every.get("BM_WindowFirstFrameNextToBareWindow")
worst("the board's first frame in the window against a bare window", {"ShapeBoard": ff} if ff else {},
      lambda b: b["scene_ms"], lambda b: b["bare_ms"], 1.2, "ms")
idle = every.get("BM_WindowIdleCpuShare")
cpu = {k[:-len("_cpu_percent")]: {"v": v} for k, v in (idle or {}).items()
       if k.endswith("_cpu_percent") and k != "worst_cpu_percent"}
worst("idle CPU of the window, per scene", cpu, lambda b: b["v"], lambda b: 0.3, 1.0, "%")
print()
print("goals")
w = [max(len(g[i]) for g in goals) for i in range(5)]
for g in goals:
    print(f"  {g[0]:<{w[0]}}  {g[2]:>{w[2]}}  {g[3]:<{w[3]}}  {g[4]:<{w[4]}}  {g[1]}")
PY
