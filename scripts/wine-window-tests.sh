#!/usr/bin/env bash
# The Windows window, cartloom.exe of the 32-bit build (the deliverable), under 32-bit Wine in
# Xvfb on the simulated linker, driven with xdotool as a person would: clicks at the documented
# button positions, Enter and Escape in the dialogs, names typed into Windows' file dialogs. The
# window is read back through the window system by tests/wine/window_probe.exe (WM_GETTEXT and the
# controls' states). scripts/wine-tests.sh runs it after its own cases.
# Usage: scripts/wine-window-tests.sh
#        CARTLOOM_WINDOWS_SHOT=docs/windows.png scripts/wine-window-tests.sh   also saves a picture
#        of the window after its write
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
cmake --preset win32 >/dev/null && cmake --build --preset win32 >/dev/null

wine="${WINE32:-/usr/lib/wine/wine}"
[ -x "$wine" ] || { echo "32-bit wine not found (scripts/install-deps.sh windows)"; exit 1; }
build=build/win32
exe="$build/cartloom/win32/cartloom.exe"
probe_exe="$build/tests/wine/window_probe.exe"
mkimage="$build/tools/mkimage.exe"
form="CARTLOOM Version 1.2"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    WINEPREFIX="$work/prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset LINKSIM LINKSIM_OPTS PORTIO
"$wine" wineboot --init >/dev/null 2>&1 || true
# Wine draws the frames itself: there is no window manager in Xvfb.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true

win() { local p; p="$(realpath -m "$1")"; echo "Z:${p//\//\\}"; }
probe() { "$wine" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
# control NAME [CAPTION]: the probe's line for one control, name|enabled|visible|checked|text
control() { probe controls "${2:-$form}" | grep "^$1|" || true; }
text_of() { control "$@" | cut -d'|' -f5-; }
memo() { text_of Memo1; }
# until SECONDS COMMAND...: waits until COMMAND succeeds; false when it never did.
until_ok() {
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
memo_has() { memo | grep -qF -- "$1"; }
memo_count() { memo | grep -oF -- "$1" | wc -l; }
memo_has_n() { [ "$(memo_count "$1")" -ge "$2" ]; }
visible() { probe client "$1" >/dev/null; }
# press DIALOG KEY: KEY once DIALOG is shown and active, again while it stays: without a window
# manager the display's keyboard focus can lag behind the window Windows made active.
press() {
    local attempt id
    for attempt in 1 2 3; do
        until_ok 10 probe active "$1" || true
        id="$(xdotool search --name "^$1\$" 2>/dev/null | head -1)"
        [ -n "$id" ] && xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key "$2"
        until_ok 3 sh -c "! \"$wine\" \"$probe_exe\" client \"$1\" >/dev/null 2>&1" && return 0
    done
    return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# The buttons' documented left edges; all are 24 x 24 at top 16.
declare -A left=([Write]=16 [Info]=48 [Erase]=80 [SaveData]=112 [RestoreData]=144 [Backup]=176
                 [Verify]=208 [Stop]=272 [Exit]=320)
click() {
    local x y _w _h
    read -r x y _w _h < <(probe client "$form")
    xdotool mousemove $((x + ${left[$1]} + 12)) $((y + 16 + 12)) click 1
}
# type_name FILE: once a file dialog waits for a name, FILE typed into it, then Enter.
# xdotool types a character outside the keyboard's layout by remapping a key for it, which the
# program can read before the mapping is in place: what arrived is read back and typed again.
type_name() {
    local name attempt
    name="$(win "$1")"
    until_ok 20 probe typing >/dev/null || return 1
    for attempt in 1 2 3 4; do
        xdotool key ctrl+a BackSpace
        xdotool type --delay $((30 * attempt)) "$name"
        sleep 0.3
        if [ "$(probe typing)" = "$name" ]; then
            xdotool key Return
            return 0
        fi
    done
    # Never a wrong name: the dialog is cancelled and the case fails on what is missing.
    xdotool key Escape
    return 1
}
# answer_yes: once Windows asks a question with a Yes button, Yes.
answer_yes() {
    until_ok 10 probe asking "&Yes" || return 1
    xdotool key y
}
close_window() {
    local x y
    read -r x y < <(probe closebox "$form")
    xdotool mousemove "$x" "$y" click 1
}

failures=0
case_start=$SECONDS
check() {  # check NAME PROBLEM: an empty PROBLEM passes
    local took="($((SECONDS - case_start)) s)"
    case_start=$SECONDS
    if [ -n "$2" ]; then
        echo "FAIL $1 $took"; echo "$2" | sed 's/^/    /'; failures=$((failures + 1))
    else
        echo "ok   $1 $took"
    fi
}
# expect NAME SECONDS FUNCTION: FUNCTION prints what is wrong; it is asked again until it prints
# nothing or SECONDS have passed, and the last answer decides.
expect() {
    local name="$1" deadline=$((SECONDS + $2)) fn="$3" problem=""
    while :; do
        problem="$("$fn")"
        [ -z "$problem" ] || [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.2
    done
    check "$name" "$problem"
}
tail_of_log() { memo | sed 's/\\n/\n/g' | tail -"${1:-4}"; }
# One reading of the window each, so that a blinking LED is seen in one state.
state() {  # the enabled flags of the nine buttons, as "Write=1 Info=1 ..."
    probe controls "$form" | awk -F'|' '
        { enabled[$1] = $2 }
        END { split("Write Info Erase SaveData RestoreData Backup Verify Stop Exit", b, " ")
              for (i = 1; i <= 9; i++) printf "%s=%s ", b[i], enabled[b[i]]; print "" }'
}
all_enabled="Write=1 Info=1 Erase=1 SaveData=1 RestoreData=1 Backup=1 Verify=1 Stop=0 Exit=1 "
greyed="Write=0 Info=0 Erase=0 SaveData=0 RestoreData=0 Backup=0 Verify=0 Stop=0 Exit=1 "
leds() { probe controls "$form" | awk -F'|' '/^LED_/ && $3 == 1 { printf "%s ", $1 } END { print "" }'; }

pid=""
# start VAR=VALUE...: cartloom.exe with that environment, once its first poll has shown.
start() {
    env "$@" "$wine" "$exe" >/dev/null 2>&1 &
    pid=$!
    until_ok 30 sh -c "[ -n \"\$(\"$wine\" \"$probe_exe\" controls \"$form\" 2>/dev/null |
        tr -d '\r' | grep -E '^LED_[A-Z]+\|[01]\|1\|')\" ]"
}
# finish NAME [STATUS]: the program ends by itself within 30 s with STATUS (0).
finish() {
    local rc=0
    if ! until_ok 30 gone "$pid"; then
        check "$1" "still running after 30 s; its windows:
$(xwininfo -root -tree | grep -F '"cartloom.exe"' | grep -v 'has no name' || true)
$(probe controls "$form" | grep -E '^(Write|Stop|Exit|Memo1|Label2)\|')"
        kill "$pid" 2>/dev/null || true
        return
    fi
    wait "$pid" || rc=$?
    check "$1" "$([ "$rc" = "${2:-0}" ] || echo "exit status $rc")"
}

begin=$SECONDS
"$wine" "$mkimage" --size-mbit 16 --title "WINE TEST" "$(win "$work/game.ngp")" >/dev/null
# The same image under a name outside every ANSI code page.
cp "$work/game.ngp" "$work/gäme-日本.ngp"
cart="$work/cart.bin"
cp "$work/game.ngp" "$cart"
head -c 2097152 /dev/zero | tr '\0' '\377' >"$work/blank16.bin"

# A 16 Mbit cartridge holding the game.
start LINKSIM="$(win "$cart")"
first_poll() {
    local l
    for l in padr:378 ptype:EPP fsize:16M; do
        [ "$(text_of "${l%%:*}")" = "${l#*:}" ] || echo "${l%%:*}: '$(text_of "${l%%:*}")'"
    done
    [ "$(leds)" = "LED_GRN " ] || echo "LEDs shown: $(leds)"
    [ "$(state)" = "$all_enabled" ] || echo "buttons: $(state)"
    [ "$(probe client "$form" | cut -d' ' -f3-)" = "437 305" ] ||
        echo "client area: $(probe client "$form")"
    [ "$(probe find TApplication)" = LOOM2 ] || echo "no LOOM2 application window"
}
expect "first poll: port, mode and size labels, a steady green LED, every button but Stop" 5 \
    first_poll

click Info
info_logged() {
    memo_has '16M color "WINE TEST" Cart found' || memo_has '16M bw "WINE TEST" Cart found' ||
        tail_of_log 3
}
expect "Info logs the size, the caption and the title" 10 info_logged

click Backup
size_proposed() {
    local d="Backup Data Size Dialog"
    [ "$(control Item2 "$d" | cut -d'|' -f4)" = 1 ] ||
        echo "checked: $(probe controls "$d" | grep '|1|1|1|')"
    [ "$(text_of GameName "$d")" = "GameName=WINE TEST" ] || echo "GameName: $(text_of GameName "$d")"
}
expect "Backup proposes 16M for the game in its size dialog" 10 size_proposed
press "Backup Data Size Dialog" Return || true
type_name "$work/backup.bin" || true
backup_saved() {
    memo_has "File Verify Completed" || { tail_of_log 4; return; }
    cmp "$cart" "$work/backup.bin" 2>&1
}
expect "Backup through both dialogs saves and verifies the cartridge" 30 backup_saved

# Again at the same name: the save dialog asks before it replaces the file.
click Backup
press "Backup Data Size Dialog" Return || true
type_name "$work/backup.bin" || true
answer_yes || true
backup_replaced() { memo_has_n "File Verify Completed" 2 || tail_of_log 4; }
expect "Backup over an existing file, after the save dialog's question" 30 backup_replaced

click Erase
erase_asked() {
    [ "$(text_of Label1 "Erase Dialog")" = "Erase All Data?" ] ||
        echo "Label1: $(text_of Label1 "Erase Dialog")"
}
expect "Erase Dialog asks its question" 10 erase_asked
press "Erase Dialog" Escape || true
until_ok 10 memo_has "Erase All Data Cancel" || true
click Erase
press "Erase Dialog" Return || true
erased() {
    memo_has "Erase All Data Cancel" || echo "no 'Erase All Data Cancel'"
    memo_has "Erase All Data Ok" || { tail_of_log 3; return; }
    cmp "$cart" "$work/blank16.bin" 2>&1
}
expect "Erase: Escape cancels, Enter erases the cartridge" 60 erased

click Write
type_name "$work/gäme-日本.ngp" || true
written() {
    memo_has_n "File Verify Completed" 3 || { tail_of_log 4; return; }
    cmp "$cart" "$work/game.ngp" 2>&1
}
expect "Write + Verify of an image named in UTF-8 puts the game on the cartridge" 90 written
# The README's picture of the window, on request.
if [ -n "${CARTLOOM_WINDOWS_SHOT:-}" ]; then
    xdotool mousemove 0 0
    sleep 0.5
    probe shot "$form" "$(win "$work/shot.bmp")" &&
        python3 tests/wine/bmp_to_png.py "$work/shot.bmp" "$CARTLOOM_WINDOWS_SHOT" &&
        echo "saved $CARTLOOM_WINDOWS_SHOT"
fi

click Exit
finish "Exit ends the program with status 0"

# A slow write: Stop, then closing the window in the middle of one.
rm -f "$work/slow.bin"
start LINKSIM="$(win "$work/slow.bin")" LINKSIM_OPTS=program-reads=100
click Write
type_name "$work/game.ngp" || true
progressing() { [ "$(control Stop | cut -d'|' -f2)" = 1 ] &&
    [ "$(text_of ProgressBar1 | cut -d/ -f1)" -gt 0 ]; }
until_ok 60 progressing || true
click Stop
stopped() {
    memo_has "Stop process !!!" || echo "no 'Stop process !!!'"
    memo_has "File Transfer Abort!!!" || tail_of_log 3
    [ "$(control Write | cut -d'|' -f2)" = 1 ] || echo "still busy"
}
expect "Stop during a slow write: stopped between blocks, then the verify pass" 60 stopped
click Write
type_name "$work/game.ngp" || true
until_ok 60 progressing || true
close_window
finish "closing the window during a write acts as Stop, then ends with status 0"

# No port driver: no GiveIO, no InpOut DLL, no simulator.
start
no_linker() {
    memo_has "Port access: GiveIO driver could not be opened!" || echo "log: $(memo)"
    [ "$(state)" = "$greyed" ] || echo "buttons: $(state)"
    case "$(leds)" in "LED_RED " | "LED_REDX ") ;; *) echo "LEDs shown: $(leds)" ;; esac
    [ -z "$(text_of padr)" ] || echo "padr: $(text_of padr)"
}
expect "no linker: the log says why, the cartridge buttons are greyed, the LED blinks red" 5 \
    no_linker
# The mouse rests on a button: its hint shows, over a greyed one too.
hint_over() {
    local x y _w _h i
    read -r x y _w _h < <(probe client "$form")
    for i in 0 1 2 3; do xdotool mousemove $((x + ${left[$1]} + 8 + i)) $((y + 24 + i)); sleep 0.2; done
    until_ok 5 sh -c "[ \"\$(\"$wine\" \"$probe_exe\" hint 2>/dev/null | tr -d '\r')\" = \"$2\" ]" ||
        echo "over $1: '$(probe hint)'"
}
hints() { hint_over Write "Write data to Cart"; hint_over Exit "Exit Program"; }
expect "hints over a greyed button and an enabled one" 1 hints
click Exit
finish "Exit without a linker ends with status 0"

# The InpOut32 DLL beside the programs (a stand-in that answers as a port with nothing on it):
# both go through it, the window finds no linker there without a word about port access.
withdll="$work/with-inpout"
mkdir -p "$withdll"
cp "$exe" "$build/tidewick/tidewick.exe" "$build/tests/wine/inpout32.dll" "$withdll/"
exe_saved="$exe"
exe="$withdll/cartloom.exe"
start FAKE_INPOUT_LOG="$(win "$work/inpout.log")"
through_inpout() {
    memo_has "Port access:" && echo "log: $(memo)"
    [ "$(state)" = "$greyed" ] || echo "buttons: $(state)"
    grep -q '^out 37a ' "$work/inpout.log" 2>/dev/null || echo "no write to 0x37A through the DLL"
}
expect "InpOut32.dll installed: the window uses it and finds no linker there" 5 through_inpout
click Exit
finish "... and Exit ends it with status 0"
start FAKE_INPOUT=closed
driver_closed() {
    memo_has "Port access: GiveIO driver could not be opened! InpOut32.dll could not open its driver" ||
        echo "log: $(memo)"
}
expect "InpOut32.dll whose driver did not open: the log says so" 5 driver_closed
click Exit
finish "... and Exit ends it with status 0"
exe="$exe_saved"
tidewick_out="$(FAKE_INPOUT_LOG="$(win "$work/inpout2.log")" "$wine" "$withdll/tidewick.exe" /i \
    2>&1 </dev/null | tr -d '\r')" || true
check "tidewick.exe goes through InpOut32.dll too" "$(
    grep -qF "Flash Linker could not be found at port 0x378!" <<<"$tidewick_out" ||
        echo "$tidewick_out"
    grep -q '^out 37a ' "$work/inpout2.log" 2>/dev/null || echo "no write to 0x37A through the DLL")"

# A simulator file of a wrong size: said in the error box before any window, then status 1.
head -c 1000 /dev/zero >"$work/short.bin"
LINKSIM="$(win "$work/short.bin")" "$wine" "$exe" >/dev/null 2>&1 &
pid=$!
refused() { probe controls LOOM2 | grep -q "is 1000 bytes" || echo "box: $(probe controls LOOM2)"; }
expect "a simulator file of a wrong size is refused in the error box" 20 refused
read -r x y < <(probe button LOOM2 OK)
xdotool mousemove "$x" "$y" click 1
finish "... and the program ends with status 1" 1

echo "wine window cases: $((SECONDS - begin)) s"
[ "$failures" -eq 0 ] && echo "wine window: all cases passed" || { echo "wine window: $failures failed"; exit 1; }
