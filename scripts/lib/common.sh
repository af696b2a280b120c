# Shared by scripts/demo and scripts/test: install what is missing, then configure and build.

# Debian packages the project builds, tests and demonstrates with.
Q7400_PACKAGES=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    qt6-base-dev qt6-serialport-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
    xvfb xauth x11-utils xdotool socat python3 util-linux procps
    imagemagick desktop-file-utils appstream
    libx11-dev libxtst-dev openbox
    dpkg-dev file lintian man-db groff-base
)

q7400_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

# Installs the packages above that are not installed yet; says nothing when all are there.
q7400_install_deps() {
    local missing=() p
    for p in "${Q7400_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

q7400_jobs() { nproc 2>/dev/null || echo 2; }

# Writes the demo's settings store: the terminal on COM1 at 4800,n,8,1, automatic log, time stamps and
# message separators on screen and in the log, a beep on new messages (the BEL sent before ZCZC beeps
# instead of showing, so ZCZC starts its line and opens a message), SYNOP decoding of BAUDOT text, PROM V7,
# and a few keywords.
q7400_demo_store() { # q7400_demo_store CONFIG_DIR
    local dir="$1/Tolvane Software"
    mkdir -p "$dir"
    {
        printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\r\n'
        printf '"Settings"="4800,n,8,1"\r\n"CommPort"=dword:00000001\r\n"Handshaking"=dword:00000000\r\n'
        printf '"AutoLogst"=dword:00000001\r\n"AutoSynop"=dword:00000001\r\n"PromVers"=dword:00000001\r\n'
        printf '"STimeStamp"=dword:00000001\r\n"FTimeStamp"=dword:00000001\r\n'
        printf '"SMesgBlocs"=dword:00000001\r\n"FMesgBlocs"=dword:00000001\r\n"MesgBeeps"=dword:00000001\r\n'
        printf '"Xa"=dword:00002580\r\n"Ya"=dword:00000096\r\n'
        printf '"Keyword0"="WIND"\r\n"Keymode0"=dword:00000001\r\n"Keyword1"="GALE"\r\n"Keymode1"=dword:00000000\r\n'
        printf '"Keyword2"="AAXX"\r\n"Keymode2"=dword:00000002\r\n'
    } >"$dir/Q7400.reg"
}

# Runs the simulator on a pseudo-terminal published as COM1 and the terminal against it, in a demo folder
# (settings store and log files) that is reported at the end. Returns when the terminal's window closes.
q7400_run_demo() { # q7400_run_demo BUILD_DIR [q7400-sim options...]
    local build=$1
    shift
    local demo
    demo=$(mktemp -d -t q7400-demo.XXXXXX)
    mkdir -p "$demo/config" "$demo/data" "$demo/work"
    q7400_demo_store "$demo/config"
    export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
    "$build/tools/sim/q7400-sim" --port-name COM1 --prom 7 --baud 4800 --ready-file "$demo/sim.ready" "$@" \
        >"$demo/sim.out" 2>&1 &
    local sim=$!
    trap 'kill -TERM '"$sim"' 2>/dev/null || true' EXIT
    local i
    for ((i = 0; i < 500; i++)); do
        [ -s "$demo/sim.ready" ] && break
        kill -0 "$sim" 2>/dev/null || { cat "$demo/sim.out" >&2; return 1; }
        sleep 0.01
    done
    echo "Simulator on $(cat "$demo/sim.ready") as COM1; demo folder $demo"
    (cd "$demo/work" && exec "$build/src/app/q7400" --messages) &
    echo $! >"$demo/q7400.pid"
    wait $! || true
    kill -TERM "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    trap - EXIT
    echo "Logs written by the terminal: $demo/work/Data"
}
