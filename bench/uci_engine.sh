# Talking UCI to one engine at a time from the benchmark scripts: the engine
# runs as a bash coprocess, lines go in with uci_send and come back through
# uci_wait. Sourced with bash, never run.

# uci_start COMMAND [ARGS...]: starts the engine, its diagnostics dropped, and
# waits for its "uciok"; UCI_NAME gets its "id name".
uci_start() {
    UCI_NAME=$1
    coproc UCI { "$@" 2>/dev/null; }
    UCI_ENGINE_PID=$UCI_PID
    uci_send uci
    uci_wait "id name " 60 && UCI_NAME=${UCI_LINE#id name }
    uci_wait uciok 60
}

# uci_send LINE...: one line per argument.
uci_send() {
    printf '%s\n' "$@" >&"${UCI[1]}"
}

# uci_wait PREFIX SECONDS: reads until a line starts with PREFIX and leaves it in
# UCI_LINE; UCI_INFO keeps the last "info" line that gave both a node count and
# a time, which is how the node-rate scripts read a search's figures. Fails when the engine says
# nothing for SECONDS or ends.
uci_wait() {
    local prefix=$1 seconds=$2 line
    UCI_LINE=""
    while read -r -t "$seconds" line <&"${UCI[0]}"; do
        [[ $line == "info "*" nodes "* && $line == *" time "* ]] && UCI_INFO=$line
        if [[ $line == "$prefix"* ]]; then
            UCI_LINE=$line
            return 0
        fi
    done
    return 1
}

# uci_field NAME LINE: the word after NAME in an info line ("nodes", "time").
uci_field() {
    local name=$1 words word take=""
    read -r -a words <<<"$2"
    for word in "${words[@]}"; do
        if [ -n "$take" ]; then
            echo "$word"
            return 0
        fi
        [ "$word" = "$name" ] && take=1
    done
    return 1
}

uci_quit() {
    uci_send quit 2>/dev/null || true
    wait "$UCI_ENGINE_PID" 2>/dev/null || true
}
