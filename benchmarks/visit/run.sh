#!/bin/sh
# Full add, modify and delete visits against the simulated device, headless: tavroctl
# side by side with the same visit written with playwright-core, on the same Chromium,
# in one run. Prints total time, the visit's fixed waits and the overhead above them.
#
#   benchmarks/visit/run.sh [BUILD_DIR] [RUNS]      (default build/linux, 5 runs)
# Needs: hyperfine, node/npm, /usr/bin/chromium, a Linux build with tavroctl and
# device_simulator (cmake --build BUILD_DIR --target tavroctl device_simulator).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/linux}
runs=${2:-5}
browser=${TAVRO_BENCH_BROWSER:-/usr/bin/chromium}
tavroctl=$build/tavroctl/tavroctl
simulator=$build/tools/device-simulator/device-simulator
for f in "$tavroctl" "$simulator" "$browser"; do
  [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }
done
if [ ! -d "$here/node_modules/playwright-core" ]; then
  # playwright-core alone never downloads a browser; the variable makes sure of it.
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund >/dev/null)
fi

work=$(mktemp -d)
pids=
cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT INT TERM

export TAVRO_LOGIN_PASSWORD=bench-admin
export TAVRO_FTP_PASSWORD=bench-ftp
# One device without the entry (for add), one with it (for modify and delete).
cat >"$work/empty.json" <<JSON
{"device": {"admin_password": "bench-admin"}, "entries": [{"name": "복사실 PC", "server": "127.0.0.9"}]}
JSON
cat >"$work/with-entry.json" <<JSON
{"device": {"admin_password": "bench-admin"},
 "entries": [{"name": "복사실 PC", "server": "127.0.0.9"}, {"name": "벤치PC", "server": "127.0.0.9", "images": 1}]}
JSON
start_simulator() {  # seed file, output file; sets $port
  "$simulator" --port 0 --seed "$1" >"$2" &
  pids="$pids $!"
  for _ in $(seq 50); do
    port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$2")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "simulator did not start" >&2; exit 1
}
start_simulator "$work/empty.json" "$work/empty.out"; add_port=$port
start_simulator "$work/with-entry.json" "$work/with-entry.out"; entry_port=$port

common="--entry-name 벤치PC --ftp-server 127.0.0.1 --ftp-port 2121 --browser $browser"
for operation in add modify delete; do
  case $operation in
    add) port=$add_port; word=추가 ;;
    modify) port=$entry_port; word=수정 ;;
    delete) port=$entry_port; word=삭제 ;;
  esac
  url=http://127.0.0.1:$port/
  reset="curl -sf -o /dev/null -X POST -d '' ${url}reset"
  hyperfine --style basic --warmup 1 --runs "$runs" --prepare "$reset" \
    --export-json "$work/$operation.json" \
    -n tavroctl "$tavroctl visit --headless --operation $word --url $url $common" \
    -n playwright-core "node $here/playwright_visit.mjs --operation $word --url $url $common" >&2
  # A visit that did not end with its success line would make the figures meaningless.
  $reset
  $tavroctl visit --headless --operation $word --url $url $common | tail -1 | grep -qx '로그아웃 완료' ||
    { echo "tavroctl $operation did not succeed" >&2; exit 1; }
  $reset
  node "$here/playwright_visit.mjs" --operation $word --url $url $common | tail -1 | grep -qx '로그아웃 완료' ||
    { echo "playwright-core $operation did not succeed" >&2; exit 1; }
done

python3 - "$work" <<'PY'
import json, sys
fixed = {"add": 3.0, "modify": 5.8, "delete": 3.5}
print(f"{'visit':8} {'tool':16} {'mean s':>7} {'± s':>5} {'fixed s':>7} {'overhead s':>10}")
totals = {}
for operation, waits in fixed.items():
    results = json.load(open(f"{sys.argv[1]}/{operation}.json"))["results"]
    overhead = {}
    for r in results:
        overhead[r["command"]] = r["mean"] - waits
        totals.setdefault(r["command"], [0.0, 0.0])
        totals[r["command"]][0] += r["mean"]
        totals[r["command"]][1] += r["mean"] - waits
        print(f"{operation:8} {r['command']:16} {r['mean']:7.2f} {r['stddev']:5.2f} {waits:7.1f} {r['mean'] - waits:10.2f}")
    print(f"{'':8} overhead ratio tavroctl / playwright-core: {overhead['tavroctl'] / overhead['playwright-core']:.2f}")
for command, (total, over) in totals.items():
    print(f"all three {command:16} total {total:6.2f} s, overhead {over:5.2f} s ({over / 3:.2f} s per visit)")
PY
