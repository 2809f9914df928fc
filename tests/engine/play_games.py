"""Complete games at a fast time control: the program over the WinBoard
protocol against fairymax, over UCI through Debian's polyglot adapter, and
over UCI against itself over WinBoard with pondering on both sides. The
referee checks every move and keeps both clocks; the test fails when the
program (or the adapter that carries it) plays an illegal move, sends no
move or loses on time.

Usage: play_games.py PROGRAM FAIRYMAX POLYGLOT [GAMES_AGAINST_FAIRYMAX]"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess_referee import UciPlayer, XboardPlayer, is_fault, play_game, self_check  # noqa: E402
from session_support import Checks, private_copy  # noqa: E402

BASE_SECONDS = 6
INCREMENT = 0.1
MAX_PLIES = 160
OUR_PLAYERS = ("velkin", "polyglot")


def our_fault(reason):
    return is_fault(reason) and reason.split()[0].startswith(OUR_PLAYERS)


def play(checks, title, white, black):
    try:
        result, reason, moves = play_game(white, black, BASE_SECONDS, INCREMENT, MAX_PLIES)
    except EOFError as e:
        checks.check(title, False, str(e))
        return
    finally:
        codes = {p.engine.name: p.close() for p in (white, black)}
    print("%s: %s (%s) after %d plies" % (title, result, reason, len(moves)))
    checks.check(title + ": no illegal move or time loss by the program", not our_fault(reason), reason)
    ours = {name: code for name, code in codes.items() if name.startswith("velkin")}
    checks.check(title + ": the program ends with status 0 on quit", all(c == 0 for c in ours.values()), repr(ours))


def main(program, fairymax, polyglot, fairymax_games):
    self_check()
    checks = Checks()
    workdir, program = private_copy(program)
    cwd = os.path.dirname(program)
    try:
        for game in range(fairymax_games):
            ours = XboardPlayer([program], cwd=cwd, name="velkin-winboard", ponder=game % 2 == 1)
            theirs = XboardPlayer([fairymax], name="fairymax")
            pair = (ours, theirs) if game % 2 == 0 else (theirs, ours)
            play(checks, "game %d, WinBoard against fairymax" % (game + 1), *pair)

        adapter = XboardPlayer([polyglot, "-noini", "-ec", program, "-ed", cwd], cwd=cwd, name="polyglot-velkin")
        play(checks, "UCI through polyglot against fairymax", XboardPlayer([fairymax], name="fairymax"), adapter)

        uci = UciPlayer([program], cwd=cwd, name="velkin-uci", options=["Ponder value true"])
        winboard = XboardPlayer([program], cwd=cwd, name="velkin-winboard", ponder=True)
        play(checks, "UCI against WinBoard, both pondering", uci, winboard)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    games = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], games))
