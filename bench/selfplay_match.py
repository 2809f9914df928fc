#!/usr/bin/env python3
"""A short match of the program against itself through the protocols, at a
fast time control: one side over UCI, the other over WinBoard, colours
alternating. Reports the score, games per minute and every illegal move, move
not sent or loss on time.

Usage: bench/selfplay_match.py PROGRAM [GAMES] [BASE_SECONDS] [INCREMENT]"""

import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "engine"))
from chess_referee import UciPlayer, XboardPlayer, is_fault, play_game  # noqa: E402
from session_support import private_copy  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    base = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    increment = float(sys.argv[4]) if len(sys.argv) > 4 else 0.05
    workdir, program = private_copy(program)
    cwd = os.path.dirname(program)
    score = {"velkin-uci": 0.0, "velkin-winboard": 0.0}
    faults = []
    plies = 0
    started = time.monotonic()
    for game in range(games):
        uci = UciPlayer([program], cwd=cwd, name="velkin-uci", options=["Ponder value true"])
        winboard = XboardPlayer([program], cwd=cwd, name="velkin-winboard", ponder=True)
        white, black = (uci, winboard) if game % 2 == 0 else (winboard, uci)
        try:
            result, reason, moves = play_game(white, black, base, increment)
        finally:
            uci.close()
            winboard.close()
        plies += len(moves)
        if result == "1-0":
            score[white.engine.name] += 1
        elif result == "0-1":
            score[black.engine.name] += 1
        else:
            score[white.engine.name] += 0.5
            score[black.engine.name] += 0.5
        if is_fault(reason):
            faults.append("game %d: %s" % (game + 1, reason))
        print("game %d: %s - %s %s (%s), %d plies" % (game + 1, white.engine.name, black.engine.name, result, reason,
                                                      len(moves)))
        sys.stdout.flush()
    minutes = (time.monotonic() - started) / 60.0
    shutil.rmtree(workdir, ignore_errors=True)
    print("time control %g s + %g s, %d games in %.2f minutes: %.2f games per minute, %.1f plies a game" %
          (base, increment, games, minutes, games / minutes if minutes > 0 else 0.0, plies / max(games, 1)))
    print("score: velkin-uci %.1f, velkin-winboard %.1f" % (score["velkin-uci"], score["velkin-winboard"]))
    print("illegal moves, moves not sent and time losses: %d" % len(faults))
    for fault in faults:
        print("  " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
