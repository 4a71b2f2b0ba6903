#!/bin/bash
# The real window of Tavro's test build on a private X display: it starts and shows the
# window "Tavro" with the form, the keyboard walks the form and answers its message box,
# the close request hides the window while the receiver goes on, and with --startup the
# window never shows while the receiver takes uploads.
#
# usage: window_smoke_test.sh native|wine PROGRAM ARTIFACT_FOLDER [WINDOW_PROBE]
#   native: PROGRAM is the Linux build (GTK).
#   wine:   PROGRAM is the Windows build's Tavro.exe, run in a Wine prefix of this run's own;
#           WINDOW_PROBE is window_probe.exe, which repaints the window and reads its layout.
# Screenshots are left in ARTIFACT_FOLDER (shown.png, window.png, startup.png, and the
# form with both sub-forms: framed-both-forms.png, under Wine also at 144 DPI).
# Every process it starts (Xvfb, a window manager, a session bus, Tavro) is ended by its id.
set -eEuo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

mode=$1
program=$2
artifacts=$(realpath -m "$3")
probe=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$artifacts"
mkdir -p "$artifacts/home"
started=()

runtime=
app_pid=

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cleanup() {
    trap - ERR
    set +e
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    if [ "$mode" = wine ]; then WINEPREFIX="$artifacts/wineprefix" wineserver -k 2>/dev/null; fi
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null; done
    [ -n "$runtime" ] && rm -rf "$runtime"
}
trap cleanup EXIT

# A limit in seconds multiplied by TAVRO_TEST_TIME_SCALE (default 1), rounded up: a slow
# machine gives every wait more time rather than single waits in this script.
scaled() { awk -v s="$1" -v k="${TAVRO_TEST_TIME_SCALE:-1}" 'BEGIN { v = s * k; r = int(v); if (r < v) r++; print r }'; }

# Waits until the command succeeds, at most $1 seconds (scaled); fails naming what it
# waited for.
wait_for() {
    local seconds what=$2
    seconds=$(scaled "$1")
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "waited $seconds s for $what"
        sleep 0.25
    done
}

# The screen's picture once painting has settled: two shots a moment apart are the same.
settled_root_shot() {
    local file=$1 deadline=$((SECONDS + $(scaled 15)))
    import -window root "$file"
    while :; do
        sleep 0.2
        import -window root "$file.next.png"
        [ "$(compare -metric AE "$file" "$file.next.png" null: 2>&1 || true)" = 0 ] && break
        mv "$file.next.png" "$file"
        [ $SECONDS -lt $deadline ] || fail "the screen kept changing for 15 s ($file)"
    done
    rm -f "$file.next.png"
}

# Watches for $1 seconds (scaled) that the command never succeeds: for what must not
# happen, there is no state to wait for, only a time to watch.
never_within() {
    local seconds what=$2
    seconds=$(scaled "$1")
    shift 2
    local deadline=$((SECONDS + seconds))
    while [ $SECONDS -lt $deadline ]; do
        if "$@" >/dev/null 2>&1; then fail "$what"; fi
        sleep 0.25
    done
}

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_visible_window() { [ -n "$(visible_window "$1")" ]; }

# --- a private display, with a window manager when one is installed -------------------
exec {display_fd}>"$artifacts/display"
Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 1280x1024x24 >"$artifacts/xvfb.log" 2>&1 &
started+=($!)
# Xvfb writes the number and then a line end: the whole line, not a first digit of it.
display_reported() { [ "$(tail -c 1 "$artifacts/display" | od -An -tx1 | tr -d ' ')" = 0a ]; }
wait_for 10 "Xvfb to report its display" display_reported
export DISPLAY=":$(cat "$artifacts/display")"
if command -v openbox >/dev/null; then
    openbox --sm-disable >"$artifacts/openbox.log" 2>&1 &
    started+=($!)
    # A window manager names itself on the root window once it manages the display.
    wait_for 10 "openbox to take the display" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
fi

export HOME="$artifacts/home"
export LC_ALL=C.UTF-8
# The GTK run gets a session bus of its own, so that AT-SPI can read the window; a bus
# that a developer's desktop set is never used, let alone changed. The bus activates
# nothing (a desktop's notification daemon would answer Tavro's notices on it): the
# accessibility bus it needs is started here. That bus puts its socket in the runtime
# folder (else in ~/.cache), one path for every session of the user: runs side by side
# would take each other's, so it gets a folder of the run's own (short, as a socket's
# path must be).
unset DBUS_SESSION_BUS_ADDRESS
if [ "$mode" = native ] && command -v dbus-daemon >/dev/null; then
    exec {bus_fd}< <(exec dbus-daemon --config-file="$here/../../../../libs/testing/dbus/session-without-services.conf" \
        --nofork --print-address=1 2>"$artifacts/dbus.log")
    started+=($!)
    read -r -t "$(scaled 10)" -u "$bus_fd" DBUS_SESSION_BUS_ADDRESS || fail "the private session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS
    runtime=$(mktemp -d /tmp/tavro-smoke-runtime.XXXXXX)
    export XDG_RUNTIME_DIR="$runtime"
    if [ -x /usr/libexec/at-spi-bus-launcher ]; then
        /usr/libexec/at-spi-bus-launcher --launch-immediately >"$artifacts/a11y-bus.log" 2>&1 &
        started+=($!)
        a11y_bus_named() {
            gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus | grep -q true
        }
        wait_for 10 "the accessibility bus to take its name" a11y_bus_named
    fi
fi
if [ "$mode" = wine ]; then
    export WINEPREFIX="$artifacts/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1 || true
    # Korean Windows' dialog font has Hangul (elsewhere Windows links one in); this
    # prefix gets the same from the installed Korean font, so the boxes show their text.
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" "MS Sans Serif"; do
        # A loaded machine's fresh prefix may turn the first writes down: asked again until taken.
        wait_for 30 "the registry to take the font for $face" \
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d NanumGothic /f
    done
    wineserver -w
    receive_folder="$WINEPREFIX/drive_c/Scan"
    start_limit=60
else
    export LOCALAPPDATA="$artifacts/local"
    # Overlay scroll bars fade out on a timer of their own, so the picture would change
    # without any repaint: the classic bars stay as they are.
    export GTK_OVERLAY_SCROLLING=0
    receive_folder="$HOME/Scan"
    start_limit=20
fi

# The program takes ports that the system picks and reports them in the ports file
# (under Wine it sees the Unix root as drive Z:).
ports_file="$artifacts/ports"
start_tavro() {
    rm -f "$ports_file"
    export TAVRO_TEST_FTP_PORT=0 TAVRO_TEST_ACTIVATION_PORT=0 TAVRO_TEST_LOCK="smoke-$$"
    if [ "$mode" = wine ]; then
        TAVRO_TEST_PORTS_FILE="Z:${ports_file//\//\\}" wine "$program" "$@" >>"$artifacts/tavro.log" 2>&1 &
    else
        TAVRO_TEST_PORTS_FILE=$ports_file "$program" "$@" >>"$artifacts/tavro.log" 2>&1 &
    fi
    app_pid=$!
    wait_for "$start_limit" "the program to report its ports" test -s "$ports_file"
    ftp_port=$(sed -n 's/^ftp //p' "$ports_file")
}

stop_tavro() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    if [ "$mode" = wine ]; then wineserver -k 2>/dev/null || true; fi
}

upload() {
    local name=$1
    printf '%%PDF-1.4 scan %s\n' "$name" >"$artifacts/$name"
    curl --silent --max-time "$(scaled 10)" --upload-file "$artifacts/$name" "ftp://127.0.0.1:$ftp_port/$name"
}
uploaded() { upload "$1" && [ -f "$receive_folder/$1" ]; }

# --- shown at start, with the form ----------------------------------------------------
start_tavro
wait_for $start_limit "the window \"Tavro\" to show" has_visible_window '^Tavro$'
window=$(visible_window '^Tavro$')
# Away from the screen's corner, where Wine keeps a window of its own.
xdotool windowmove "$window" 120 80 2>/dev/null || true
settled_root_shot "$artifacts/shown.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 400 ] && [ "$HEIGHT" -ge 500 ] || fail "window is ${WIDTH}x${HEIGHT}, not about 440x560"
import -frame -window "$window" "$artifacts/window.png" 2>/dev/null || import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$artifacts/window.png"
wait_for 20 "the receiver to take an upload" uploaded shown.pdf

# --- accessible names, read through AT-SPI as a screen reader would (GTK, when the
# program has a session bus and the AT-SPI Python bindings are installed)
if [ "$mode" = native ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    /usr/bin/python3 "$here/accessible_names.py" \
        "복합기=combo box" "주소록 이름=text" "FTP 서버=text" "FTP 포트=text" "최근 FTP 서버=text" \
        "로그인 정보 직접 입력=check box" "FTP 사용자 직접 입력=check box" \
        "추가=push button" "수정=push button" "삭제=push button" \
        "저장 폴더=text" "찾기=push button" "실행 로그=text" ||
        fail "the controls do not carry their accessible names"
    echo "accessible names: found"
else
    echo "accessible names: skipped (no session bus or no AT-SPI bindings)"
fi

# --- the sub-forms. Ticking a check box moves the rows below it; the window must then
# show exactly what it draws when everything is painted anew: no stale pixels left.
window_shot() { import -window "$window" "$1"; }
# The window with its frame, as the README shows it.
framed_shot() { import -frame -window "$window" "$1" 2>/dev/null || window_shot "$1"; }
# The window's picture once painting has settled: two shots a moment apart are the same.
settled_shot() {
    local file=$1 deadline=$((SECONDS + $(scaled 15)))
    window_shot "$file"
    while :; do
        sleep 0.2
        window_shot "$file.next.png"
        [ "$(compare -metric AE "$file" "$file.next.png" null: 2>&1 || true)" = 0 ] && break
        mv "$file.next.png" "$file"
        [ $SECONDS -lt $deadline ] || fail "the window kept changing for 15 s ($file)"
    done
    rm -f "$file.next.png"
}
# The main window in front with the keyboard's focus, as a user's click leaves it.
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
activate_window() {
    xdotool mousemove --window "$window" 20 20 windowactivate --sync "$window" 2>/dev/null || true
    wait_for 10 "the window \"Tavro\" to have the focus" window_active
}
same_after_full_repaint() {
    settled_shot "$artifacts/$1.png"
    # GTK draws anew on an X expose; Wine answers one from its own copy of the pixels,
    # so there the system's full repaint is asked for from inside.
    if [ "$mode" = wine ]; then wine "$probe" repaint Tavro; else python3 "$here/force_repaint.py"; fi
    settled_shot "$artifacts/$1-repainted.png"
    local differ
    differ=$(compare -metric AE "$artifacts/$1.png" "$artifacts/$1-repainted.png" "$artifacts/$1-diff.png" 2>&1 >/dev/null || true)
    [ "$differ" = 0 ] || fail "$1: $differ pixels differ from a full repaint (see $1-diff.png)"
    echo "$1: as painted anew"
}
activate_window
xdotool key --delay 150 Tab Tab Tab Tab Tab space  # "로그인 정보 직접 입력"
same_after_full_repaint login-form
xdotool key --delay 150 Tab Tab Tab space  # past ID and 암호 to "FTP 사용자 직접 입력"
same_after_full_repaint both-forms
framed_shot "$artifacts/framed-both-forms.png"
if [ "$mode" = wine ]; then
    wine "$probe" layout Tavro >"$artifacts/layout-96.txt"
    python3 "$here/check_layout.py" "$artifacts/layout-96.txt" || fail "the form's layout at 96 DPI"
    # Narrower than the sub-forms' natural row: the fields still end inside the form.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool windowsize --sync "$window" 380 "$HEIGHT" 2>/dev/null || xdotool windowsize "$window" 380 "$HEIGHT"
    settled_shot "$artifacts/narrow.png"
    wine "$probe" layout Tavro >"$artifacts/layout-96-narrow.txt"
    python3 "$here/check_layout.py" "$artifacts/layout-96-narrow.txt" || fail "the form's layout in a narrow window"
    # Far smaller than the form: the window keeps the size that shows every control.
    xdotool windowsize --sync "$window" 200 200 2>/dev/null || xdotool windowsize "$window" 200 200
    settled_shot "$artifacts/smallest.png"
    wine "$probe" layout Tavro >"$artifacts/layout-96-smallest.txt"
    python3 "$here/check_layout.py" "$artifacts/layout-96-smallest.txt" || fail "the form's layout in the smallest window"
    xdotool windowsize --sync "$window" "$WIDTH" "$HEIGHT" 2>/dev/null || xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
    settled_shot "$artifacts/restored.png"
fi
# Both boxes cleared again, and back to the drop-down.
xdotool key --delay 150 space shift+Tab shift+Tab shift+Tab space shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
same_after_full_repaint no-forms

# --- the keyboard. The first control has the focus; Tab walks the form in its order
# (drop-down, three fields, the read-only row, two check boxes, then "추가"), Enter and
# Space press the focused button, Enter and Escape answer the boxes.
activate_window
box_gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab Return
wait_for 10 "the warning box \"입력 확인\" after Enter on \"추가\"" has_visible_window '^입력 확인$'
import -window root "$artifacts/warning.png"
xdotool key Return
wait_for 10 "Enter to close the warning box" box_gone '^입력 확인$'
wait_for 10 "the focus back on the window after the box" window_active
xdotool key --delay 150 Tab space
wait_for 10 "the warning box after Space on \"수정\"" has_visible_window '^입력 확인$'
xdotool key Escape
wait_for 10 "Escape to close the warning box" box_gone '^입력 확인$'
wait_for 10 "the focus back on the window after the box" window_active
# Back from "수정" to the address-book name, a name typed, on to "추가" again.
xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool type --delay 100 scan-test
xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Return
wait_for 10 "the question \"실행 확인\" for a typed name" has_visible_window '^실행 확인$'
import -window root "$artifacts/question.png"
xdotool key Escape
wait_for 10 "Escape to answer the question no" box_gone '^실행 확인$'
wait_for 10 "the focus back on the window after the question" window_active
# On past "수정", "삭제" and the folder field to "찾기": the folder chooser; Escape cancels.
xdotool key --delay 150 Tab Tab Tab Tab Return
wait_for 15 "the folder chooser \"FTP 저장 폴더 선택\" after Enter on \"찾기\"" has_visible_window '^FTP 저장 폴더 선택$'
settled_root_shot "$artifacts/folder-chooser.png"
xdotool key Escape
wait_for 10 "Escape to cancel the folder chooser" box_gone '^FTP 저장 폴더 선택$'

# --- the close request. Wine has a notification area: the window hides, the process and
# its receiver go on. The GTK run has no tray host to show its icon: closing quits.
python3 "$here/send_close_request.py" "$window"
if [ "$mode" = wine ]; then
    wait_for 10 "the window to hide after the close request" bash -c "! xdotool search --onlyvisible --name '^Tavro$' >/dev/null 2>&1"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended on the close request"
    wait_for 20 "the receiver to take an upload while hidden" uploaded hidden.pdf
    stop_tavro
else
    wait_for 10 "the program without a tray icon to quit on the close request" bash -c "! kill -0 $app_pid 2>/dev/null"
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" = 0 ] || fail "the program quit with status $status on the close request"
fi

# --- 144 DPI (Windows at 150 %): the same form, every control sized from the larger
# font, both sub-forms inside the form and on the same columns.
if [ "$mode" = wine ]; then
    wait_for 30 "the registry to take 144 DPI" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f
    wineserver -w
    start_tavro
    wait_for $start_limit "the window \"Tavro\" to show at 144 DPI" has_visible_window '^Tavro$'
    window=$(visible_window '^Tavro$')
    xdotool windowmove "$window" 120 40 2>/dev/null || true
    settled_shot "$artifacts/shown-144.png"
    activate_window
    xdotool key --delay 150 Tab Tab Tab Tab Tab space Tab Tab Tab space
    same_after_full_repaint both-forms-144
    framed_shot "$artifacts/framed-both-forms-144.png"
    wine "$probe" layout Tavro >"$artifacts/layout-144.txt"
    python3 "$here/check_layout.py" "$artifacts/layout-144.txt" || fail "the form's layout at 144 DPI"
    stop_tavro
    wait_for 30 "the registry to take 96 DPI" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f
    wineserver -w
fi

# --- --startup: never shown, receiver running ------------------------------------------
start_tavro --startup
wait_for $start_limit "the receiver of a --startup start to take an upload" uploaded startup.pdf
never_within 2 "the window showed with --startup" has_visible_window '^Tavro$'
import -window root "$artifacts/startup.png"
kill -0 "$app_pid" 2>/dev/null || fail "the --startup program ended"
stop_tavro

echo "PASS: $mode window smoke test; screenshots in $artifacts"
