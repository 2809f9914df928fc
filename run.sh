#!/usr/bin/env bash
# Sets VelkinChess up on a Debian machine (installs what is missing, builds) and
# starts it. Arguments go to the program.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/cmake/steps.sh"

# Standard output belongs to the program alone: a chess interface may be
# reading it, so everything before the start goes to standard error.
exec 3>&1 1>&2

# The native engine speaks UCI or WinBoard on standard input and output. The
# graphical program is the Windows build; once the interface exists it starts
# here under Wine (build_windows avx2, then use_wine_prefix and $WINE) when a
# display is present.
start_program() {
    ensure_packages "${BUILD_PACKAGES[@]}"
    build_native velkin
    if [ -t 0 ]; then
        log "VelkinChess is waiting for a protocol: type \"uci\" or \"xboard\", and \"quit\" to leave"
    fi
    exec "$VELKIN_ROOT/build/native/velkin" "$@" 1>&3 3>&-
}

start_program "$@"
