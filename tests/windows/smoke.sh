#!/usr/bin/env bash
# Smoke test of the Windows programs: each .exe is checked as a file (a static
# 64-bit GUI program with the instruction set its name promises) and then run
# under Wine in UCI mode, where it must identify itself, load the opening book
# and the nets beside it, answer "uci" with "uciok" and "isready" with
# "readyok", leave on "quit", and answer "go depth 6" with a legal "bestmove";
# copied into folders named outside the Windows code page it must still find
# its data files, its settings and its debug log beside itself; copies started
# at once from one folder, also beside copies of the Linux program, must keep
# each other's logged games and lines whole;
# a resigned game is logged as played, and no log that is a pipe holds it.
#
# Usage: tests/windows/smoke.sh [avx2|sse ...]   (default: both)
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../cmake/steps.sh"

simds=("$@")
[ ${#simds[@]} -gt 0 ] || simds=("${WINDOWS_SIMDS[@]}")
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pass() {
    echo "PASS $1"
    passed=$((passed + 1))
}

fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}

# The runtime libraries must be linked in: the program ships as a single file.
# The SSE build must run on processors without AVX and popcount.
check_exe_file() {
    local simd=$1 exe=$2 name=velkin-$1.exe
    local headers=$work/$simd.headers code=$work/$simd.asm
    if ! x86_64-w64-mingw32-objdump -p "$exe" >"$headers" 2>&1; then
        fail "$name file" "objdump cannot read it"
        return
    fi
    if ! grep -q '^Magic.*PE32+' "$headers"; then
        fail "$name file" "not a 64-bit Windows executable"
        return
    fi
    if ! grep -q 'Subsystem.*(Windows GUI)' "$headers"; then
        fail "$name file" "not linked as a Windows GUI program (-mwindows)"
        return
    fi
    local runtime_dlls
    runtime_dlls=$(grep -io 'DLL Name: .*\(libstdc++\|libgcc\|libwinpthread\)[^ ]*' "$headers")
    if [ -n "$runtime_dlls" ]; then
        fail "$name file" "not statically linked: $runtime_dlls"
        return
    fi
    x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$exe" >"$code" 2>/dev/null
    local popcounts avx
    popcounts=$(grep -c $'\tpopcnt' "$code")
    avx=$(grep -cE $'\tv[a-z0-9]+ .*%[xyz]mm' "$code")
    case $simd in
        sse)
            if [ "$popcounts" -ne 0 ] || [ "$avx" -ne 0 ]; then
                fail "$name file" "uses $popcounts popcnt and $avx AVX instructions"
                return
            fi
            ;;
        avx2)
            if [ "$popcounts" -eq 0 ] || [ "$avx" -eq 0 ]; then
                fail "$name file" "uses $popcounts popcnt and $avx AVX instructions; expected both"
                return
            fi
            ;;
    esac
    pass "$name file: static 64-bit GUI program, $popcounts popcnt and $avx AVX instructions"
}

# Standard input stays open until the program has gone, so only "quit" can end it.
check_uci_handshake() {
    local simd=$1 exe=$2 name=velkin-$1.exe
    local input=$work/$simd.in output=$work/$simd.out errors=$work/$simd.err
    mkfifo "$input"
    (cd "$work" && exec timeout -k 5 60 "$WINE" "$exe" <"$input" >"$output" 2>"$errors") &
    local program=$! writer
    exec {writer}>"$input"
    printf 'uci\nisready\nquit\n' >&"$writer"
    wait "$program"
    local status=$?
    exec {writer}>&-
    local lines
    lines=$(tr -d '\r' <"$output")
    local banner="id name VelkinChess Sable 2.9 $simd"
    local order
    order=$(printf '%s\n' "$lines" | grep -nxE "$banner|uciok|readyok" | cut -d: -f2 | tr '\n' '|')
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "$name under Wine" "still running 60 s after quit"
    elif [ "$order" != "$banner|uciok|readyok|" ]; then
        fail "$name under Wine" "expected \"$banner\", \"uciok\", \"readyok\" in that order"
    elif [ "$status" -ne 0 ]; then
        fail "$name under Wine" "exit status $status after quit"
    else
        pass "$name under Wine: \"$banner\", uciok, readyok, quit"
        return
    fi
    echo "--- its output:"
    printf '%s\n' "$lines" | head -n 40
    echo "--- its error output:"
    head -n 20 "$errors"
}

# The book beside the program loads whole at start-up (one record a position)
# and no error is printed; the handshake's output is read again.
check_startup_book() {
    local simd=$1 name=velkin-$1.exe
    local book=$VELKIN_ROOT/book/TestBook.obk
    local expected="info string $(($(stat -c %s "$book") / 10)) opening positions loaded."
    local lines
    lines=$(tr -d '\r' <"$work/$simd.out")
    if printf '%s\n' "$lines" | grep -q "Error Loading"; then
        fail "$name book" "$(printf '%s\n' "$lines" | grep -m1 "Error Loading")"
    elif ! printf '%s\n' "$lines" | grep -qxF "$expected"; then
        fail "$name book" "no \"$expected\""
    else
        pass "$name book: \"$expected\""
    fi
}

# The nets beside the program load at start-up: one for each record of the
# shipped weights file that holds weights (a record is a 4-byte little-endian
# length and that many bytes), none without the file.
shipped_nets() {
    local file=$VELKIN_ROOT/eval/nets/NeuralNets.nwt offset=0 length count=0 size
    if [ -f "$file" ]; then
        size=$(stat -c %s "$file")
        while [ $((offset + 4)) -le "$size" ]; do
            length=$(od -An -tu4 --endian=little -j "$offset" -N4 "$file" | tr -d ' ')
            [ "$length" -gt 0 ] && count=$((count + 1))
            offset=$((offset + 4 + length))
        done
    fi
    echo "$count"
}

check_startup_nets() {
    local simd=$1 name=velkin-$1.exe
    local expected="info string $(shipped_nets) neural nets loaded."
    if tr -d '\r' <"$work/$simd.out" | grep -qxF "$expected"; then
        pass "$name nets: \"$expected\""
    else
        fail "$name nets" "no \"$expected\""
    fi
}

# run_until_bestmove EXE DIR OUTPUT FIFO COMMANDS: starts the program in DIR,
# feeds it COMMANDS (printf text) through the new FIFO, waits up to 100 s for
# its "bestmove" in OUTPUT, then sends "quit" and waits for its end.
run_until_bestmove() {
    local exe=$1 dir=$2 output=$3 input=$4 commands=$5
    mkfifo "$input"
    (cd "$dir" && exec timeout -k 5 120 "$WINE" "$exe" <"$input" >"$output" 2>/dev/null) &
    local program=$! writer waited=0
    exec {writer}>"$input"
    printf "$commands" >&"$writer"
    while [ "$waited" -lt 100 ] && ! grep -q '^bestmove' "$output" 2>/dev/null; do
        sleep 1
        waited=$((waited + 1))
    done
    printf 'quit\n' >&"$writer"
    wait "$program"
    exec {writer}>&-
}

# A search in UCI mode: "go depth 6" from the start position must end in one
# legal "bestmove" (checked by the test referee's move generator).
check_uci_search() {
    local simd=$1 exe=$2 name=velkin-$1.exe
    local output=$work/$simd.search.out
    run_until_bestmove "$exe" "$work" "$output" "$work/$simd.search.in" 'uci\nisready\nposition startpos\ngo depth 6\n'
    local best move
    best=$(tr -d '\r' <"$output" | grep '^bestmove' | head -n 1)
    move=$(printf '%s\n' "$best" | awk '{print $2}')
    if [ -z "$best" ]; then
        fail "$name search under Wine" "no bestmove for go depth 6"
    elif ! python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from chess_referee import Board; sys.exit(0 if Board().normalise(sys.argv[2]) else 1)' \
        "$VELKIN_ROOT/tests/engine" "$move"; then
        fail "$name search under Wine" "\"$best\" is not a legal move of the start position"
    else
        pass "$name search under Wine: go depth 6 gives \"$best\""
        return
    fi
    echo "--- its output:"
    tr -d '\r' <"$output" | tail -n 20
}

# Runs the program of FOLDER from a folder of its own (CALLER), with the debug
# log on, through "go depth 3" to its best move; its output goes to OUTPUT.
run_from_caller() {
    local exe=$1 caller=$2 output=$3
    rm -rf "$caller" "$caller.in"
    mkdir -p "$caller"
    run_until_bestmove "$exe" "$caller" "$output" "$caller.in" \
        'uci\nsetoption name Debug Log value true\nisready\ngo depth 3\n'
}

# Folders named in scripts outside the Windows code page, one of them deeper
# than the 260 characters of a plain Windows path: the program copied there
# with its data files, started from another folder, must find them all beside
# itself, read its settings from there and write its debug log there. The
# first folder's engineWB.dft names a short book of its own, so that the count
# of its positions shows the settings were read. A book name that Windows
# refuses (it holds '<' and '>') is named with the system's reason.
check_unicode_folders() {
    local simd=$1 exe=$2 name=velkin-$1.exe
    local short="$work/$simd.folders/Шахматы 象棋" deep="$work/$simd.folders/Шахматы 象棋" i
    for i in 1 2 3 4 5 6 7; do deep+="/Глубокая папка 深い フォルダ $i ------"; done
    local program=$(basename "$exe") windows_length
    windows_length=$(python3 -c 'import sys; print(len("Z:" + sys.argv[1]))' "$deep/$program")
    if [ "$windows_length" -le 260 ]; then
        fail "$name deep folder" "the test's path has only $windows_length characters"
        return
    fi
    local book=$VELKIN_ROOT/book/TestBook.obk short_book="Дебюты 象棋.obk" short_positions=100
    local bitbases nets=$(shipped_nets)
    bitbases=$(sed -n 's/^constexpr int BitbaseCount = \([0-9]*\);/\1/p' "$VELKIN_ROOT/eval/bitbases/bitbase.h")
    local folder positions caller=$work/$simd.caller output=$work/$simd.caller.out
    for folder in "$short" "$deep"; do
        mkdir -p "$folder"
        cp "$exe" "$(dirname "$exe")"/{NeuralNets.nwt,EndgameBitbases.egb,TestBook.obk} "$folder/"
    done
    head -c $((short_positions * 10)) "$book" >"$short/$short_book"
    printf 'BookPath=%s\n' "$short_book" >"$short/engineWB.dft"
    for folder in "$short" "$deep"; do
        local label="$name in ${folder#"$work/$simd.folders/"}"
        [ "$folder" = "$deep" ] && label="$name in a folder of $windows_length characters"
        positions=$(($(stat -c %s "$book") / 10))
        [ "$folder" = "$short" ] && positions=$short_positions
        run_from_caller "$folder/$program" "$caller" "$output"
        local lines expected missing=()
        lines=$(tr -d '\r' <"$output")
        for expected in "info string $bitbases bitbases loaded." "info string $nets neural nets loaded." \
            "info string $positions opening positions loaded."; do
            printf '%s\n' "$lines" | grep -qxF "$expected" || missing+=("\"$expected\"")
        done
        if printf '%s\n' "$lines" | grep -q "Error Loading"; then
            fail "$label" "$(printf '%s\n' "$lines" | grep -m1 "Error Loading")"
        elif [ ${#missing[@]} -gt 0 ]; then
            fail "$label" "no ${missing[*]}"
        elif ! grep -q '^bestmove' "$folder/testlog.txt" 2>/dev/null; then
            fail "$label" "no testlog.txt with the best move beside the program"
        elif [ -e "$caller/testlog.txt" ]; then
            fail "$label" "testlog.txt was written into the caller's folder"
        else
            pass "$label: $bitbases bitbases, $nets nets, $positions book positions, debug log beside it"
            continue
        fi
        echo "--- its output:"
        printf '%s\n' "$lines" | grep -v '^option' | head -n 20
    done
    local refused="Дебюты<象棋>.obk"
    printf 'BookPath=%s\n' "$refused" >"$short/engineWB.dft"
    run_from_caller "$short/$program" "$caller" "$output"
    local reason
    reason=$(tr -d '\r' <"$output" | grep -m1 -F "/$refused cannot be read: ")
    if [ -n "$reason" ]; then
        pass "$name names a book it cannot open: \"$reason\""
    else
        fail "$name book name that Windows refuses" "no line \"... $refused cannot be read: REASON\""
        tr -d '\r' <"$output" | grep -v '^option' | head -n 10
    fi
}

# Four copies started at once from one folder, as match managers start them,
# with the game log and the debug log on: every game and every log line of each
# copy reaches the shared files whole (the Linux test's script, through Wine).
# With a third argument, every other copy is that Linux program: the two kinds
# take turns through one lock.
check_shared_folder_logs() {
    local simd=$1 exe=$2 beside=${3:-} name="velkin-$1.exe under Wine" report
    local options=(--copies 4 --games 50 --logged-games 50 --plies 20 --launcher "$WINE")
    if [ -n "$beside" ]; then
        options+=(--beside "$beside")
        name+=" beside the Linux program"
    fi
    report=$(python3 "$VELKIN_ROOT/tests/engine/shared_folder_logs.py" "${options[@]}" "$exe" 2>&1)
    local status=$? summary
    summary=$(printf '%s\n' "$report" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        pass "$name, ${summary#PASS }"
        return
    fi
    fail "$name" "${summary#FAIL }"
    printf '%s\n' "$report" | head -n 40
}

# The same beside copies of the Linux program (build/native), left out when it
# is not built.
check_mixed_folder_logs() {
    local simd=$1 exe=$2 native=$VELKIN_ROOT/build/native/velkin
    if [ ! -x "$native" ]; then
        echo "SKIP velkin-$simd.exe beside the Linux program: $native is not built"
        return
    fi
    check_shared_folder_logs "$simd" "$exe" "$native"
}

# The logs as an interface leaves them (the Linux test's script, through Wine):
# a resigned game logged as it was played, logs that are FIFOs made on the
# Linux side (no reader, a reader, one that never reads) never holding the
# engine, position lines too long to read, a half line in the debug log.
check_engine_logs() {
    local simd=$1 exe=$2 name=velkin-$1.exe report
    report=$(python3 "$VELKIN_ROOT/tests/engine/engine_logs_session.py" --launcher "$WINE" "$exe" 2>&1)
    local status=$? summary
    summary=$(printf '%s\n' "$report" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        pass "$name logs under Wine: $summary"
        return
    fi
    fail "$name logs under Wine" "$summary"
    printf '%s\n' "$report" | grep -v '^PASS' | head -n 40
}

# The protocol mode needs no display; a desktop's would only invite dialogs.
unset DISPLAY WAYLAND_DISPLAY
if ! use_wine_prefix; then
    echo "smoke: 0 passed, ${#simds[@]} failed"
    exit 1
fi
echo "Wine: $WINE ($("$WINE" --version 2>/dev/null)), prefix $WINEPREFIX"

for simd in "${simds[@]}"; do
    exe=$(windows_exe "$simd")
    if [ ! -f "$exe" ]; then
        fail "velkin-$simd.exe" "$exe is missing"
        continue
    fi
    check_exe_file "$simd" "$exe"
    check_uci_handshake "$simd" "$exe"
    check_startup_book "$simd"
    check_startup_nets "$simd"
    check_uci_search "$simd" "$exe"
    check_unicode_folders "$simd" "$exe"
    check_shared_folder_logs "$simd" "$exe"
    check_mixed_folder_logs "$simd" "$exe"
    check_engine_logs "$simd" "$exe"
done
stop_wineserver

echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
