#!/usr/bin/env bash
# The graphical mode of the Windows programs under Wine on a virtual X display
# (Xvfb): tests/windows/gui_driver.cpp starts each program without standard
# input in a fresh program directory and plays it through its windows. The
# driver's screenshots of the main window, which it checks, are kept as
# build/gui-screenshot-SIMD.png, with the analysis window and its arrows as
# build/gui-screenshot-analysis-SIMD.png, in board set-up as
# build/gui-screenshot-setup-SIMD.png, with the game-over box of a pasted
# mate as build/gui-screenshot-paste-SIMD.png, with the engine's move after a
# paste as build/gui-screenshot-pastemove-SIMD.png, with a four-line
# analysis as build/gui-screenshot-multipv-SIMD.png, with the clocks after
# a Retract while the engine thought as build/gui-screenshot-retract-SIMD.png,
# with a game pasted around a stray brace as
# build/gui-screenshot-bracepaste-SIMD.png, with players' names in
# Cyrillic, Chinese and Latin-1 letters as build/gui-screenshot-names-SIMD.png,
# with the analysis after a search's burst of reports as
# build/gui-screenshot-burst-SIMD.png, with the book editor over the main
# window after one of its file dialogs as build/gui-screenshot-bookedit-SIMD.png,
# with the tuner's log after a failed match as
# build/gui-screenshot-failedmatch-SIMD.png, with the tuner's log after Auto
# Learn ended on a failed training as build/gui-screenshot-autolearn-SIMD.png
# and with the analysis running again after Book Edit and Done as
# build/gui-screenshot-bookanalysis-SIMD.png.
#
# Usage: tests/windows/gui.sh [avx2|sse ...]   (default: both)
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../cmake/steps.sh"

simds=("$@")
[ ${#simds[@]} -gt 0 ] || simds=("${WINDOWS_SIMDS[@]}")
passed=0
failed=0
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    stop_wineserver
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}

# A display of our own, whatever the desktop has: the driver clicks into it.
start_display() {
    local number
    for number in $(seq 90 110); do
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        local waited=0
        while [ "$waited" -lt 50 ] && [ ! -e "/tmp/.X11-unix/X$number" ]; do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.2
            waited=$((waited + 1))
        done
        if [ -e "/tmp/.X11-unix/X$number" ]; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    return 1
}

# One program: its own directory, the driver's checks, the screenshot as PNG.
run_driver() {
    local simd=$1 exe driver dir log=$work/$1.log
    exe=$(windows_exe "$simd")
    driver=$(windows_build_dir "$simd")/gui-driver.exe
    [ -f "$driver" ] || driver=$(windows_build_dir avx2)/gui-driver.exe
    if [ ! -f "$exe" ] || [ ! -f "$driver" ]; then
        fail "velkin-$simd.exe graphical mode" "$exe or the driver gui-driver.exe is missing"
        return
    fi
    dir=$work/program-$simd
    mkdir -p "$dir"
    cp "$exe" "$dir/"
    local bmp=$work/screenshot-$simd.bmp
    echo "--- velkin-$simd.exe"
    local sample=$VELKIN_ROOT/../shared/testdata/games/sf-eth.pgn
    timeout -k 10 600 "$WINE" "$driver" "$("$WINE" winepath -w "$dir/velkin-$simd.exe" 2>/dev/null)" "$simd" \
        "$("$WINE" winepath -w "$bmp" 2>/dev/null)" "$("$WINE" winepath -w "$sample" 2>/dev/null)" \
        </dev/null 2>"$work/$simd.err" | tr -d '\r' | tee "$log"
    local status=${PIPESTATUS[0]}
    local counts
    counts=($(grep -oE '^driver: [0-9]+ passed, [0-9]+ failed' "$log" | grep -oE '[0-9]+'))
    if [ ${#counts[@]} -eq 2 ]; then
        passed=$((passed + counts[0]))
        failed=$((failed + counts[1]))
    fi
    if [ ${#counts[@]} -ne 2 ] || { [ "$status" -ne 0 ] && [ "${counts[1]}" -eq 0 ]; }; then
        fail "velkin-$simd.exe graphical mode" "the driver ended with status $status"
        grep -v fixme "$work/$simd.err" | tail -n 20
    fi
    local kind shot png
    mkdir -p "$VELKIN_ROOT/build"
    for kind in "" analysis setup paste; do
        shot=${bmp%.bmp}${kind:+-$kind}.bmp
        png=build/gui-screenshot-${kind:+$kind-}$simd.png
        [ -f "$shot" ] && /usr/bin/convert "$shot" "$VELKIN_ROOT/$png" && echo "screenshot: $png"
    done
    # The engine's move after a paste, a four-line analysis, the clocks after
    # a Retract while the engine thought, a game pasted around a stray brace,
    # names in any script, the analysis after a burst of reports, the book
    # editor after its file dialog, the tuner's log after a failed match and
    # after Auto Learn ended, and the analysis again after Book Edit.
    for kind in pastemove multipv retract bracepaste names burst bookedit failedmatch autolearn bookanalysis; do
        shot=${bmp%.bmp}-$kind.bmp
        png=build/gui-screenshot-$kind-$simd.png
        [ -f "$shot" ] && /usr/bin/convert "$shot" "$VELKIN_ROOT/$png" && echo "screenshot: $png"
    done
}

if ! command -v Xvfb >/dev/null 2>&1 || [ ! -x /usr/bin/convert ]; then
    echo "FAIL graphical mode: Xvfb or ImageMagick missing (Debian packages xvfb, imagemagick)"
    echo "gui: 0 passed, 1 failed"
    exit 1
fi
if ! use_wine_prefix || ! start_display; then
    echo "FAIL graphical mode: no Wine prefix or no virtual display"
    echo "gui: 0 passed, 1 failed"
    exit 1
fi
echo "Wine: $WINE ($("$WINE" --version 2>/dev/null)), display $DISPLAY"

for simd in "${simds[@]}"; do
    run_driver "$simd"
done

echo "gui: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
