#!/usr/bin/env bash
# Installs the build into a temporary prefix (cmake --install --prefix) and runs the installed programs from
# there: the layout (programs in bin, the SYNOP component in <libdir>/q7400 and not beside them, manual pages,
# desktop entry, metainfo, icon), q7400-sim --help, q7400-synop on a sample report, and, under the X server,
# q7400 against the installed simulator: its main window comes up with no box before it, and the process has
# the installed component mapped (and stores the component window's place when it ends, which it does only
# with the component loaded).
#
# usage: installed_programs.sh BUILD_DIR        exit 77 (skipped) for the window part without DISPLAY/xdotool
set -uo pipefail
build=$1
work=$(mktemp -d -t q7400-install.XXXXXX)
sim=
term=
cleanup() {
    [ -n "$term" ] && kill -KILL "$term" 2>/dev/null
    [ -n "$sim" ] && kill -TERM "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
"${Q7400_CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1 || { cat "$work/install.out"; fail "install"; }

# Layout
for f in bin/q7400 bin/q7400-sim bin/q7400-synop bin/q7400-messages share/applications/q7400.desktop \
    share/metainfo/io.github.q7400.Terminal.metainfo.xml share/icons/hicolor/scalable/apps/q7400.svg \
    share/man/man1/q7400.1.gz share/man/man1/q7400-sim.1.gz share/man/man1/q7400-synop.1.gz \
    share/man/man1/q7400-messages.1.gz \
    share/doc/q7400/copyright share/doc/q7400/changelog.gz; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done
component=$(find "$prefix/lib" -path '*/q7400/libnimbrelctl.so' 2>/dev/null | head -n 1)
[ -n "$component" ] || fail "libnimbrelctl.so not installed under lib/.../q7400"
[ ! -e "$prefix/bin/libnimbrelctl.so" ] || fail "libnimbrelctl.so installed beside the programs"
echo "component: ${component#"$prefix"/}"

# The command-line programs
"$prefix/bin/q7400-sim" --help >"$work/sim-help.out" 2>&1 || fail "q7400-sim --help exit status"
grep -q -- "--port-name" "$work/sim-help.out" || fail "q7400-sim --help: $(cat "$work/sim-help.out")"
printf 'ZCZC 123\r\nAAXX 12061\r\n10384 11458 72708 10021 20003 39975 40138 57012 70211 8472/=\r\nNNNN\r\n' |
    "$prefix/bin/q7400-synop" >"$work/synop.out" || fail "q7400-synop exit status"
grep -q '"station": "10384".*"PPPP": 1013.8' "$work/synop.out" || fail "q7400-synop: $(cat "$work/synop.out")"
"$prefix/bin/q7400-messages" --help >"$work/messages.out" 2>&1 || fail "q7400-messages --help exit status"
grep -q "usage: q7400-messages" "$work/messages.out" || fail "q7400-messages --help: $(cat "$work/messages.out")"
echo "q7400-sim --help, q7400-synop and q7400-messages answer"

# The terminal under X
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no X server (DISPLAY) or no xdotool: the terminal was not started"
    exit 77
fi
export XDG_CONFIG_HOME=$work/config
store="$XDG_CONFIG_HOME/Tolvane Software"
mkdir -p "$store" "$work/run"
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\r\n"CommPort"=dword:00000001\r\n' \
    >"$store/Q7400.reg"
# Line settings stored, so the serial settings dialog of a first start does not come up instead.
printf '"Settings"="9600,n,8,1"\r\n' >>"$store/Q7400.reg"
"$prefix/bin/q7400-sim" --port-name COM1 --prom 7 --baud 9600 --ready-file "$work/sim.ready" \
    >"$work/sim.out" 2>&1 &
sim=$!
for ((i = 0; i < 500; i++)); do
    [ -s "$work/sim.ready" ] && break
    kill -0 "$sim" 2>/dev/null || fail "q7400-sim: $(cat "$work/sim.out")"
    sleep 0.02
done
[ -s "$work/sim.ready" ] || fail "q7400-sim did not publish COM1"

(cd "$work/run" && exec "$prefix/bin/q7400") >"$work/q7400.out" 2>&1 &
term=$!
# The main window's caption holds "Terminal" and it is wider than any box; a box (caption "Q7400...") before
# it is what a missing component shows.
main=
box=
for ((i = 0; i < 600; i++)); do
    [ -z "$main" ] && [ -z "$box" ] || break
    kill -0 "$term" 2>/dev/null || fail "q7400 ended: $(cat "$work/q7400.out")"
    for w in $(xdotool search --onlyvisible --pid "$term" 2>/dev/null); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        WIDTH=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')"
        if [[ $name == *Terminal* ]] && [ "$WIDTH" -ge 550 ]; then
            main=$name
        elif [[ $name == Q7400* ]]; then
            box=$name
        fi
    done
    sleep 0.05
done
[ -z "$box" ] || fail "q7400 showed a box before its window (the SYNOP component not found?): $box"
[ -n "$main" ] || fail "q7400's main window did not come up: $(cat "$work/q7400.out")"
echo "q7400 window: $main"
real=$(realpath "$component")
grep -qF "$real" "/proc/$term/maps" || fail "q7400 has not loaded $real: $(grep nimbrel "/proc/$term/maps")"
echo "q7400 has loaded $real"
kill -TERM "$term"
for ((i = 0; i < 400; i++)); do
    kill -0 "$term" 2>/dev/null || break
    sleep 0.05
done
wait "$term"
status=$?
term=
[ "$status" -eq 0 ] || fail "q7400 ended with status $status: $(cat "$work/q7400.out")"
grep -q '"Xa"=dword:' "$store/Q7400.reg" || fail "the component's window place was not stored"
echo "q7400 ended normally and stored the component window's place"
