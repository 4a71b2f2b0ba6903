#!/bin/sh
# Full add, modify and delete visits against the simulated device, headless: tavroctl
# side by side with the same visit written with playwright-core, on the same Chromium,
# in one run. Rounds interleave the two (each round runs every visit once with each,
# the order alternating from round to round), so that a change of load on the machine
# favours neither. Prints the visits' times over the rounds, their fixed waits and the
# overhead above them. Other builds given after the rounds run their tavroctl in the same
# rounds ("tavroctl-1", "tavroctl-2", ...), so that builds are compared under one load.
#
#   benchmarks/visit/run.sh [BUILD_DIR] [ROUNDS] [OTHER_BUILD_DIR...]   (default build/linux, 5 rounds)
# Needs: hyperfine, node/npm, /usr/bin/chromium, a Linux build with tavroctl and
# device_simulator (cmake --build BUILD_DIR --target tavroctl device_simulator).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/linux}
rounds=${2:-5}
[ $# -ge 2 ] && shift 2 || shift $#
. "$here/simulated_devices.sh"
tools="tavroctl playwright-core"
n=0
for other in "$@"; do
  n=$((n + 1))
  [ -x "$other/tavroctl/tavroctl" ] || { echo "missing $other/tavroctl/tavroctl" >&2; exit 1; }
  eval "tavroctl_$n=\$other/tavroctl/tavroctl"
  tools="$tools tavroctl-$n"
done
if [ ! -d "$here/node_modules/playwright-core" ]; then
  # playwright-core alone never downloads a browser; the variable makes sure of it.
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund >/dev/null)
fi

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
start_simulator "$work/empty.json" "$work/empty.out"; add_port=$port
start_simulator "$work/with-entry.json" "$work/with-entry.out"; entry_port=$port

common="--entry-name 벤치PC --ftp-server 127.0.0.1 --ftp-port 2121 --browser $browser"
# One timed visit: tool, operation, round. hyperfine fails when the visit does not
# exit 0, and both exit 0 only after their success line "로그아웃 완료".
visit() {
  case $2 in
    add) port=$add_port; word=추가 ;;
    modify) port=$entry_port; word=수정 ;;
    delete) port=$entry_port; word=삭제 ;;
  esac
  url=http://127.0.0.1:$port/
  case $1 in
    tavroctl) command="$tavroctl visit --headless --operation $word --url $url $common" ;;
    tavroctl-*) eval "program=\$tavroctl_${1#tavroctl-}"
      command="$program visit --headless --operation $word --url $url $common" ;;
    playwright-core) command="node $here/playwright_visit.mjs --operation $word --url $url $common" ;;
  esac
  hyperfine --style none --runs 1 --prepare "curl -sf -o /dev/null -X POST -d '' ${url}reset" \
    --export-json "$work/$2.$1.$3.json" -n "$1" "$command" >/dev/null
}

# The order of the tools in a round: the one that went first goes last in the next.
rotate() { first=$1; shift; echo "$* $first"; }
order=$tools
round=0  # round 0 warms up every tool and is not counted
while [ "$round" -le "$rounds" ]; do
  for operation in add modify delete; do
    for tool in $order; do visit "$tool" "$operation" "$round"; done
  done
  [ "$round" -gt 0 ] && echo "round $round of $rounds done" >&2
  order=$(rotate $order)
  round=$((round + 1))
done

python3 - "$work" "$rounds" $tools <<'PY'
import glob, json, statistics, sys
work, rounds, tools = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
fixed = {"add": 3.0, "modify": 5.8, "delete": 3.5}
def times(operation, tool):
    return [json.load(open(f"{work}/{operation}.{tool}.{r}.json"))["results"][0]["times"][0] for r in range(1, rounds + 1)]
print(f"{rounds} interleaved rounds; seconds")
print(f"{'visit':8} {'tool':16} {'min':>6} {'median':>6} {'max':>6} {'mean':>6} {'fixed':>5} {'overhead':>8}")
totals = {t: 0.0 for t in tools}
for operation, waits in fixed.items():
    overhead = {}
    for tool in tools:
        t = times(operation, tool)
        median = statistics.median(t)
        overhead[tool] = median - waits
        totals[tool] += median - waits
        print(f"{operation:8} {tool:16} {min(t):6.2f} {median:6.2f} {max(t):6.2f} {statistics.mean(t):6.2f} {waits:5.1f} {median - waits:8.3f}")
    for tool in tools:
        if tool != "playwright-core":
            print(f"{'':8} overhead (median) {tool} / playwright-core: {overhead[tool] / overhead['playwright-core']:.2f}")
for tool in tools:
    print(f"all three {tool:16} overhead {totals[tool]:6.3f} s ({totals[tool] / 3:.3f} s per visit)")
PY
