#!/usr/bin/env bash
# Adapter that runs the Q7400 terminal as one row of the peers' benchmark harness: it writes a settings
# store with the view's decorations on (time stamps on screen and in the log, message separators, keywords,
# PROM V7) and a message database in the run folder, starts the terminal on the harness's device and log file with
# "--port DEV --log LOG" (and the words of Q7400_E2E_ARGS, e.g. "--messages" for the Messages window), and closes
# with Return the message boxes that come before the main window (the SYNOP component not installed, a log
# file that already exists), as a user would. It ends when the terminal ends.
#
# usage: peer-q7400.sh Q7400_BINARY DEV LOG      (run under X, i.e. inside xvfb-run)
set -u
bin=$1
dev=$2
log=$3
run_dir=${RUN_DIR:-.}
store="${XDG_CONFIG_HOME:-$HOME/.config}/Tolvane Software"
mkdir -p "$store"
{
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\r\n'
    printf '"PromVers"=dword:00000001\r\n"STimeStamp"=dword:00000001\r\n"FTimeStamp"=dword:00000001\r\n'
    printf '"SMesgBlocs"=dword:00000001\r\n"FMesgBlocs"=dword:00000001\r\n"LookWords"=dword:ffffffff\r\n'
    n=0
    for k in WIND GALE STORM SECURITE PAN MAYDAY NAVTEX AAXX BBXX FORECAST; do
        printf '"Keyword%d"="%s"\r\n"Keymode%d"=dword:%08x\r\n' "$n" "$k" "$n" $((n % 3))
        n=$((n + 1))
    done
} >"$store/Q7400.reg"

export XDG_DATA_HOME="$run_dir/data"
# shellcheck disable=SC2086  # the extra arguments are words
"$bin" --port "$dev" --log "$log" ${Q7400_E2E_ARGS:-} >"$run_dir/q7400.out" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null' TERM INT HUP

# Close the boxes until the main window (caption "... Terminal 1.4.3", wider than any box) is shown.
for ((i = 0; i < 1500; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    main=0
    box=
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')"
        if [[ $name == *Terminal* ]] && [ "${WIDTH:-0}" -ge 550 ]; then
            main=1
        elif [[ $name == Q7400* ]]; then
            box=$w
        fi
    done
    [ "$main" = 1 ] && break
    if [ -n "$box" ]; then
        xdotool key Return
        sleep 0.1
    else
        sleep 0.01
    fi
done
wait "$pid"
