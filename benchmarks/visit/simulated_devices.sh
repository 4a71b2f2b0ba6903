# What the visit benchmarks share, sourced after they set $build: the programs of the
# build and the browser, a work folder, and simulated devices that end with the script.
browser=${TAVRO_BENCH_BROWSER:-/usr/bin/chromium}
tavroctl=$build/tavroctl/tavroctl
simulator=$build/tools/device-simulator/device-simulator
for f in "$tavroctl" "$simulator" "$browser"; do
  [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }
done

work=$(mktemp -d)
pids=
cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT INT TERM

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
