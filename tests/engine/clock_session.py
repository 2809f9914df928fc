"""Clock session against the program over UCI and WinBoard: clocks that are no
number ("nan", "inf", "1e300") and tiny clocks with a long first iteration must
each end in a move without "stop" or "?", also after a ponder hit. How fast the
answer comes is measured by bench/selfplay_match.py, not here: the waits below
only tell an answer from a search that runs until it is stopped.

Usage: clock_session.py PROGRAM"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Checks, EngineProcess, board_after, lines_until, private_copy, quiet_for,  # noqa: E402
                             start_uci, start_xboard)

# Seven queens a side: thousands of nodes before the first iteration ends.
HEAVY_FEN = "k7/qqqqqqq1/8/8/8/8/QQQQQQQ1/K7 w - - 0 1"
BLACK_HEAVY_FEN = "k7/qqqqqqq1/8/8/8/8/QQQQQQQ1/K7 b - - 0 1"
ANSWER_SECONDS = 20  # far beyond any of these searches; only a search left running takes longer

UNUSABLE_GO = [
    "go wtime nan btime nan",
    "go wtime inf btime inf winc 100 binc 100",
    "go wtime -inf btime -inf",
    "go wtime 1e300 btime 1e300",
    "go wtime nan btime nan movestogo 10",
    "go wtime 5 btime 5 winc 5 binc 5",
    "go wtime 0 btime 0",
]


def is_bestmove(line):
    return line.startswith("bestmove")


def is_move(line):
    return line.startswith("move ")


def answered(checks, engine, name, predicate, board):
    lines, ok = lines_until(engine, predicate, ANSWER_SECONDS)
    if not checks.check(name + ": answers without being stopped", ok, "no answer within %d s" % ANSWER_SECONDS):
        return None
    move = lines[-1].split()[1]
    checks.check(name + ": the move is legal", board.normalise(move) is not None, lines[-1])
    return move


def uci_part(program, checks):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin-uci")
    try:
        _, ok = start_uci(engine)
        checks.check("uci handshake", ok)
        for fen in (HEAVY_FEN, BLACK_HEAVY_FEN):
            board = board_after(fen, [])
            for go in UNUSABLE_GO:
                engine.send("position fen " + fen)
                engine.send(go)
                answered(checks, engine, "%s to move, %s" % (fen.split()[1], go), is_bestmove, board)

        # A ponder hit turns the search into a timed one with the clock it was given.
        engine.send("setoption name Ponder value true")
        board = board_after(None, ["e2e4"])
        for go in ("go ponder wtime nan btime nan", "go ponder wtime 20 btime 20 winc 10 binc 10"):
            engine.send("position startpos moves e2e4")
            engine.send(go)
            checks.check(go + ": silent until ponderhit", quiet_for(engine, 0.3, is_bestmove))
            engine.send("ponderhit")
            answered(checks, engine, go + " then ponderhit", is_bestmove, board)
        engine.send("isready")
        _, ok = lines_until(engine, lambda l: l == "readyok", ANSWER_SECONDS)
        checks.check("isready at the end", ok)
        checks.check("quit ends the program with status 0", engine.close(timeout=20) == 0)
    except EOFError as e:
        checks.check("the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()
    return engine


def winboard_part(program, checks):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin-wb")
    try:
        _, ok = start_xboard(engine)
        checks.check("xboard feature negotiation", ok)
        # Unusable clock and increment values, then the engine's move each time.
        for level, time_value in (("level 0 0:01 nan", "nan"), ("level 0 0:01 inf", "inf"),
                                  ("level 0 0:01 0.01", "1e300"), ("level 40 0:01 0", "-inf"),
                                  ("level 0 0:01 0.01", "1")):
            board = board_after(None, [])
            engine.send("new")
            engine.send("force")
            engine.send(level)
            engine.send("time " + time_value)
            engine.send("otim " + time_value)
            engine.send("go")
            move = answered(checks, engine, "%s, time %s, go" % (level, time_value), is_move, board)
            if move is None:
                continue
            board.play(board.normalise(move))
            reply = board.legal_moves()[0]
            engine.send("time " + time_value)
            engine.send(reply)
            board.play(reply)
            answered(checks, engine, "%s, time %s, a move" % (level, time_value), is_move, board)
        checks.check("quit ends the program with status 0", engine.close(timeout=20) == 0)
    except EOFError as e:
        checks.check("the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()
    return engine


def run(program):
    checks = Checks()
    workdir, program = private_copy(program)
    try:
        uci = uci_part(program, checks)
        winboard = winboard_part(program, checks)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if checks.failed:
        for engine in (uci, winboard):
            print("--- %s transcript (last 40 lines)" % engine.name)
            for line in engine.transcript[-40:]:
                print(line)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(run(sys.argv[1]))
