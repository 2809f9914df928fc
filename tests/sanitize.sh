#!/usr/bin/env bash
# Builds build/asan with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole unit-test suite there, then long random protocol sessions against the
# program. The first report stops the test that made it.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

ensure_packages "${BUILD_PACKAGES[@]}" || exit 1
dir=build/asan
# Optimised, so that the deep tests finish, with line numbers for the reports.
configure_build "$dir" -DVELKIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
cmake --build "$dir" -j "$VELKIN_JOBS" || exit 1

# A request for more memory than there is gets nothing, as from the system's
# allocator: the program answers it (a hash table that cannot be had).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j "$VELKIN_JOBS" --no-tests=error --timeout 1800
status=$?

# The long random protocol sessions: thousands of UCI and WinBoard lines with
# commands overlapping running searches, option changes, long games and junk.
# A failing session's lines are kept in $dir/stress for --replay.
# VELKIN_STRESS_LEAVE_OUT names command kinds to leave out (protocol_stress.py --help).
stress=(python3 tests/engine/protocol_stress.py "$dir/velkin" --first-seed "${VELKIN_STRESS_FIRST_SEED:-1}"
        --seed-count "${VELKIN_STRESS_SEEDS:-4}" --lines "${VELKIN_STRESS_LINES:-2500}" --timeout-scale 4
        --keep "$dir/stress")
[ -n "${VELKIN_STRESS_LEAVE_OUT:-}" ] && stress+=(--leave-out "$VELKIN_STRESS_LEAVE_OUT")
"${stress[@]}" || status=1
exit $status
