#!/usr/bin/env bash
# Sets VelkinChess up on a Debian machine (installs what is missing, builds the
# program and the developer tool that README's examples call) and starts it.
# Arguments go to the program. "./run.sh gui" starts the graphical program
# instead: the Windows build under Wine, on the display in $DISPLAY.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/cmake/steps.sh"

# Standard output belongs to the program alone: a chess interface may be
# reading it, so everything before the start goes to standard error.
exec 3>&1 1>&2

# The native engine speaks UCI or WinBoard on standard input and output. The
# graphical program is the Windows build: "./run.sh gui" starts it under Wine.
start_program() {
    ensure_packages "${BUILD_PACKAGES[@]}"
    build_native velkin velkin-tool
    if [ -t 0 ]; then
        log "VelkinChess is waiting for a protocol: type \"uci\" or \"xboard\", and \"quit\" to leave"
    fi
    exec "$VELKIN_ROOT/build/native/velkin" "$@" 1>&3 3>&-
}

# The AVX2 Windows program on the desktop's display, without standard input so
# that it opens its window; its directory is build/win-avx2, where it keeps its
# settings files.
start_gui() {
    if [ -z "${DISPLAY:-}" ]; then
        log "no display: ./run.sh gui needs an X display in \$DISPLAY (a desktop session, or a"
        log "virtual one such as \"Xvfb :1 &\" then DISPLAY=:1) to show the window"
        exit 1
    fi
    ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    build_windows avx2
    use_wine_prefix
    local exe
    exe=$(windows_exe avx2)
    log "starting $exe under Wine on display $DISPLAY"
    cd "$(dirname "$exe")"
    exec "$WINE" "$exe" "$@" </dev/null 1>&3 3>&-
}

if [ "${1:-}" = gui ]; then
    shift
    start_gui "$@"
fi
start_program "$@"
