#!/usr/bin/env bash
# Installs what is missing, builds the three builds (build/native with the unit
# tests, build/win-avx2 and build/win-sse), runs the unit tests, the Windows
# programs' smoke tests under Wine and their graphical mode under Wine and Xvfb.
# Exits non-zero on any failure.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/cmake/steps.sh"
cd "$VELKIN_ROOT"

started=$SECONDS
failures=()
tests_passed=0
tests_failed=0

# step NAME COMMAND...: runs one step, times it and notes a failure.
step() {
    local name=$1 begin=$SECONDS
    shift
    log "$name"
    if "$@"; then
        log "$name: done in $((SECONDS - begin)) s"
        return 0
    fi
    log "$name: FAILED after $((SECONDS - begin)) s"
    failures+=("$name")
    return 1
}

run_unit_tests() {
    local log_file=build/native/ctest.log
    ctest --test-dir build/native --output-on-failure -j "$VELKIN_JOBS" --no-tests=error --timeout 600 \
        2>&1 | tee "$log_file"
    local status=${PIPESTATUS[0]}
    # ctest closes with "100% tests passed, 0 tests failed out of N".
    local counts
    counts=($(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log_file" | tail -n 1 | grep -oE '[0-9]+'))
    if [ ${#counts[@]} -eq 2 ]; then
        tests_failed=$((tests_failed + counts[0]))
        tests_passed=$((tests_passed + counts[1] - counts[0]))
    fi
    return "$status"
}

# run_windows_script SCRIPT LOG SUMMARY_PREFIX [SIMDS...]: a Windows test script
# that closes with "PREFIX N passed, N failed"; its counts join the totals.
run_windows_script() {
    local script=$1 log_file=$2 prefix=$3
    shift 3
    bash "$script" "$@" 2>&1 | tee "$log_file"
    local status=${PIPESTATUS[0]}
    local counts
    counts=($(grep -oE "^${prefix}[0-9]+ passed, [0-9]+ failed" "$log_file" | tail -n 1 | grep -oE '[0-9]+'))
    if [ ${#counts[@]} -eq 2 ]; then
        tests_passed=$((tests_passed + counts[0]))
        tests_failed=$((tests_failed + counts[1]))
    fi
    return "$status"
}

run_smoke_tests() { run_windows_script tests/windows/smoke.sh build/smoke.log "smoke: " "$@"; }
run_gui_tests() { run_windows_script tests/windows/gui.sh build/gui.log "gui: " "$@"; }

step "install missing packages" ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
    "${GUI_PACKAGES[@]}" || {
    log "cannot go on without the packages"
    exit 1
}

native_built=0
step "build build/native" build_native && native_built=1
built_windows=()
for simd in "${WINDOWS_SIMDS[@]}"; do
    step "build build/win-$simd" build_windows "$simd" && built_windows+=("$simd")
done

if [ "$native_built" = 1 ]; then
    step "unit tests (build/native)" run_unit_tests
fi
if [ ${#built_windows[@]} -gt 0 ]; then
    step "Windows smoke tests under Wine" run_smoke_tests "${built_windows[@]}"
    step "Windows graphical mode under Wine and Xvfb" run_gui_tests "${built_windows[@]}"
fi

log "test.sh took $((SECONDS - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
    log "failed steps:"
    printf '  %s\n' "${failures[@]}" >&2
fi
echo "total: $tests_passed passed, $tests_failed failed"
[ ${#failures[@]} -eq 0 ]
