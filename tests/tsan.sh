#!/usr/bin/env bash
# Builds build/tsan with ThreadSanitizer and runs the unit tests whose names
# contain "Concurrent": the ones where several threads share data without locks,
# then engine sessions: a scripted one and long random protocol sessions.
# Any race report makes the run fail.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

ensure_packages "${BUILD_PACKAGES[@]}" || exit 1
dir=build/tsan
# Optimised, so that the hammering finishes, with line numbers for the reports.
configure_build "$dir" -DVELKIN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
cmake --build "$dir" -j "$VELKIN_JOBS" --target velkin_tests velkin || exit 1

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
run=("$dir/tests/velkin_tests" --gtest_filter='*Concurrent*')
# ThreadSanitizer needs the fixed memory layout that high address randomisation breaks.
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R "${run[@]}")
fi
"${run[@]}" || exit 1

# The whole engine with four search threads: searches, stops, pondering and a new game.
session() {
    printf 'uci\nsetoption name Threads value 4\nisready\nposition startpos moves e2e4 e7e5\ngo depth 12\nisready\ngo infinite\n'
    sleep 3; echo stop; sleep 1; echo "go ponder"; sleep 1; echo stop; sleep 1
    printf 'ucinewgame\nposition startpos\ngo depth 9\n'; sleep 4; echo quit
}
prefix=()
[ "${run[0]}" = setarch ] && prefix=(setarch "$(uname -m)" -R)
output=$(session | "${prefix[@]}" "$dir/velkin" 2>&1)
if grep -q "WARNING: ThreadSanitizer" <<<"$output"; then
    echo "$output"
    echo "tsan: the engine session has data races"
    exit 1
fi
echo "tsan: engine session with four threads: $(grep -c '^bestmove' <<<"$output") bestmove lines, no race reported"

# The long random protocol sessions, UCI and WinBoard, with commands overlapping
# running searches; the first race report ends a session and fails the run.
# VELKIN_STRESS_LEAVE_OUT names command kinds to leave out (protocol_stress.py --help).
stress=(python3 tests/engine/protocol_stress.py "$dir/velkin" --first-seed "${VELKIN_STRESS_FIRST_SEED:-1}"
        --seed-count "${VELKIN_STRESS_SEEDS:-2}" --lines "${VELKIN_STRESS_LINES:-1500}" --timeout-scale 10
        --keep "$dir/stress")
[ -n "${VELKIN_STRESS_LEAVE_OUT:-}" ] && stress+=(--leave-out "$VELKIN_STRESS_LEAVE_OUT")
"${prefix[@]}" "${stress[@]}" || exit 1
