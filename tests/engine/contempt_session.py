"""Contempt from every source the program reads it from, driven over the
protocols: a UCI value outside the advertised range is refused with the
range, and neither a refused value nor the extremes of the range, nor a
WinBoard settings file with a huge contempt, turn an even middlegame into a
mate score.

Usage: contempt_session.py PROGRAM"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Checks, EngineProcess, lines_until, private_copy, start_uci,  # noqa: E402
                             start_xboard, thinking_line, write_wb_settings)

# A quiet middlegame about a third of a pawn from even: no mate within reach.
FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9"
DEPTH = 8
# Far below any mate score, far above what contempt within its range can add.
MOST_CP = 1500
REFUSED = [("ContemptMid", "51"), ("ContemptMid", "12000"), ("ContemptMid", "16383"),
           ("ContemptMid", "2147483648"), ("ContemptEnd", "-51"), ("ContemptEnd", "-9600"),
           ("ContemptEnd", "-16384")]


def uci_scores(lines):
    """The "score" words of the info lines: ("cp", n) or ("mate", n)."""
    scores = []
    for line in lines:
        words = line.split()
        if line.startswith("info") and "score" in words:
            at = words.index("score")
            scores.append((words[at + 1], int(words[at + 2])))
    return scores


def search_without_mate(engine, checks, name):
    """A depth-8 search of FEN: it reaches its depth and every score is a
    centipawn score of an even game."""
    engine.send("position fen " + FEN)
    engine.send("go depth %d" % DEPTH)
    lines, ok = lines_until(engine, lambda l: l.startswith("bestmove"), 120)
    if not checks.check(name + ": bestmove arrives", ok, repr(lines[-3:])):
        return
    scores = uci_scores(lines)
    checks.check(name + ": no mate score", scores and all(kind == "cp" and abs(n) < MOST_CP for kind, n in scores),
                 repr([s for s in scores if s[0] != "cp" or abs(s[1]) >= MOST_CP][:3]))
    checks.check(name + ": the search reaches depth %d" % DEPTH,
                 any(" depth %d " % DEPTH in l for l in lines if l.startswith("info") and " score " in l),
                 repr(lines[-3:]))


def run_uci(program, checks):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin uci")
    try:
        _, ok = start_uci(engine)
        if not checks.check("uci: start-up", ok):
            return
        for option, value in REFUSED:
            engine.send("setoption name %s value %s" % (option, value))
            engine.send("isready")
            lines, ok = lines_until(engine, lambda l: l == "readyok", 30)
            expected = 'info string Option %s: value "%s" is outside -50 to 50; nothing changed' % (option, value)
            checks.check("uci: %s %s is refused with the range" % (option, value), ok and expected in lines,
                         repr(lines))
        search_without_mate(engine, checks, "uci, after the refused values")
        for mid, end in (("50", "-50"), ("-50", "50")):
            engine.send("setoption name ContemptMid value " + mid)
            engine.send("setoption name ContemptEnd value " + end)
            engine.send("isready")
            lines, ok = lines_until(engine, lambda l: l == "readyok", 30)
            checks.check("uci: contempt %s and %s are taken without a word" % (mid, end),
                         ok and lines == ["readyok"], repr(lines))
            search_without_mate(engine, checks, "uci, contempt %s and %s" % (mid, end))
        engine.close()
    except EOFError as e:
        checks.check("uci: the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()


def run_winboard(program, checks):
    """The settings file holds a contempt far past the Preferences' range."""
    write_wb_settings(os.path.dirname(program),
                      {"ContemptMid": "12000", "ContemptEnd": "-16384", "BookEnabled": "0", "Resign": "0"})
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin xboard")
    try:
        _, ok = start_xboard(engine)
        if not checks.check("winboard: start-up", ok):
            return
        for command in ("new", "force", "setboard " + FEN, "post", "level 0 100 0",
                        "time 600000", "otim 600000", "sd %d" % DEPTH, "go"):
            engine.send(command)
        lines, ok = lines_until(engine, lambda l: l.startswith("move "), 120)
        if not checks.check("winboard: a move arrives", ok, repr(lines[-3:])):
            return
        thinking = [thinking_line(l) for l in lines if thinking_line(l)]
        checks.check("winboard: no mate score", thinking and all(abs(t[1]) < MOST_CP for t in thinking),
                     repr([t[:2] for t in thinking if abs(t[1]) >= MOST_CP][:3]))
        checks.check("winboard: the search reaches depth %d" % DEPTH, any(t[0] == DEPTH for t in thinking),
                     repr([t[:2] for t in thinking][-3:]))
        engine.close()
    except EOFError as e:
        checks.check("winboard: the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()


def main():
    checks = Checks()
    workdir, program = private_copy(sys.argv[1])
    try:
        run_uci(program, checks)
        run_winboard(program, checks)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
