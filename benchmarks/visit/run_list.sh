#!/bin/sh
# A device list of eight simulated devices, add visits headless: tavroctl one row at a
# time side by side with --parallel 4, in one run (hyperfine runs the one, then the
# other). Every device is reset before each run, so each run adds the eight entries.
#
#   benchmarks/visit/run_list.sh [BUILD_DIR] [RUNS]      (default build/linux, 3 runs)
# Needs: hyperfine, curl, /usr/bin/chromium, a Linux build with tavroctl and
# device_simulator (cmake --build BUILD_DIR --target tavroctl device_simulator).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/linux}
runs=${2:-3}
. "$here/simulated_devices.sh"

export TAVRO_LOGIN_PASSWORD=bench-admin
cat >"$work/seed.json" <<JSON
{"device": {"admin_password": "bench-admin"}, "entries": [{"name": "복사실 PC", "server": "127.0.0.9"}]}
JSON
echo "url,entry_name" >"$work/devices.csv"
reset="true"
for i in 1 2 3 4 5 6 7 8; do
  start_simulator "$work/seed.json" "$work/device-$i.out"
  echo "http://127.0.0.1:$port/,벤치PC-$i" >>"$work/devices.csv"
  reset="$reset && curl -sf -o /dev/null -X POST -d '' http://127.0.0.1:$port/reset"
done

# hyperfine fails when a run does not exit 0, which tavroctl does only when every row
# ended with "로그아웃 완료".
list="$tavroctl visit --headless --operation 추가 --devices $work/devices.csv --ftp-server 127.0.0.1 --browser $browser"
hyperfine --style basic --runs "$runs" --prepare "$reset" --export-json "$work/list.json" \
  -n "one at a time" "$list" -n "parallel 4" "$list --parallel 4" >&2

python3 - "$work/list.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"{'eight devices':16} {'min':>6} {'median':>6} {'max':>6}  seconds")
for r in results:
    print(f"{r['command']:16} {r['min']:6.2f} {r['median']:6.2f} {r['max']:6.2f}")
one, four = (r["median"] for r in results)
print(f"parallel 4 / one at a time (median): {four / one:.2f}")
PY
