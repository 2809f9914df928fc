"""Hostile and careless input over both protocols, each case in a fresh
program run: refused positions and illegal moves are answered and never lead
to a search of another position, "go" before any "position" searches the
start, unusable option values are answered, UCI output holds UCI lines only,
unknown WinBoard commands and illegal moves get the protocol's error lines,
NUL bytes, CR LF line ends and overlong lines do not swallow commands, and a
book larger than the table says so.

Usage: protocol_hygiene_session.py PROGRAM"""

import os
import random
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Checks, EngineProcess, board_after, lines_until, private_copy,  # noqa: E402
                             start_uci, start_xboard, thinking_line, write_wb_settings)

REFUSED_FEN = "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"  # the side not to move is in check
OVERLONG = "position startpos moves " + "e2e4 " * 400000  # 2 MB, beyond any protocol line
BOOK_BUCKETS = 131072
BOOK_CAPACITY = BOOK_BUCKETS + 200000


def bestmove_of(lines):
    words = lines[-1].split() if lines and lines[-1].startswith("bestmove") else []
    return words[1] if len(words) > 1 else None


def legal_in(fen, moves):
    board = board_after(fen, moves)
    return lambda lines: (board.normalise(bestmove_of(lines) or "") is not None, "not legal: %r" % lines[-1:])


def refused(*texts):
    """bestmove 0000, after an info string of each text and one saying why."""
    def expect(lines):
        infos = [l for l in lines if l.startswith("info string")]
        ok = bestmove_of(lines) == "0000" and "info string No search: the last position was refused" in infos
        ok = ok and all(any(t in l for l in infos) for t in texts)
        return ok, repr(lines[-4:])
    return expect


def with_info(text, then):
    def expect(lines):
        ok, detail = then(lines)
        return ok and any(l.startswith("info string") and text in l for l in lines), detail + " " + repr(lines[-4:])
    return expect


# Commands after the handshake, then the check of every line up to the
# "bestmove" of the last "go".
UCI_CASES = [
    ("go before any position searches the start", ["go depth 3"], legal_in(None, [])),
    ("a NUL byte inside a line swallows nothing", ["position startpos", "hello\0junk", "go depth 1"],
     legal_in(None, [])),
    ("CR LF line ends", ["position startpos moves e2e4\r", "go depth 1\r"], legal_in(None, ["e2e4"])),
    ("an overlong line is dropped and said so",
     ["position startpos moves e2e4", "setoption name Debug Log value " + "x" * (2 << 20), "go depth 1"],
     with_info("Line longer than", legal_in(None, ["e2e4"]))),
    ("an overlong position line refuses the position", ["position startpos moves e2e4", OVERLONG, "go depth 1"],
     refused("Refused position: the line is longer than 1048576 characters")),
    ("a refused FEN is named and not replaced by the old game",
     ["position startpos moves e2e4", "position fen " + REFUSED_FEN, "go depth 3"],
     refused('"%s"' % REFUSED_FEN, "King can be captured")),
    ("an illegal move refuses the position", ["position startpos moves e2e5 e2e4", "go depth 3"],
     refused("illegal move e2e5")),
    ("refused until the next accepted position",
     ["position fen " + REFUSED_FEN, "go depth 2", "position fen " + REFUSED_FEN.replace(" w ", " b "),
      "go depth 3"], legal_in(REFUSED_FEN.replace(" w ", " b "), [])),
]

# Commands after the feature negotiation, ended by "ping 9"; the lines up to
# "pong 9" must be exactly the expected ones (thinking lines left out).
WB_CASES = [
    ("a refused setboard is told and go is refused",
     ["new", "force", "setboard " + REFUSED_FEN, "go", "e2e4"],
     ["tellusererror Illegal position: Not a valid Position (King can be captured.)",
      "Error (no position, the last setboard was refused): go",
      "Illegal move (no position, the last setboard was refused): e2e4"]),
    ("an illegal move from the interface", ["new", "force", "e2e5", "e2e4", "e2e4"],
     ["Illegal move: e2e5", "Illegal move: e2e4"]),
    ("unknown commands, and the ones deliberately ignored",
     ["xyzzy", "random", "computer", "rating 2000 2000", "white", "black", "hint", "bk", "st 5"],
     ["Error (unknown command): xyzzy", "Error (unknown command): st"]),
    ("a NUL byte inside a line swallows nothing", ["new", "force", "hello\0junk", "e2e4\r"],
     ["Error (unknown command): hello"]),
    ("an overlong line is dropped and said so", ["new", "force", OVERLONG, "e2e4"],
     ["Error (line longer than 1048576 characters): position"]),
]


def run_uci_case(program, checks, name, commands, expect):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin uci")
    try:
        _, ok = start_uci(engine)
        if not checks.check("uci, %s: start-up" % name, ok):
            return
        for command in commands:
            engine.send(command)
        lines, ok = [], True
        for _ in [c for c in commands if c.startswith("go")]:
            more, ok = lines_until(engine, lambda l: l.startswith("bestmove"), 60)
            lines += more
        if checks.check("uci, %s: bestmove arrives" % name, ok, repr(lines[-4:])):
            checks.check("uci, %s" % name, *expect(lines))
        thinking = [l for l in lines if thinking_line(l)]
        checks.check("uci, %s: no WinBoard thinking line" % name, not thinking, repr(thinking[:2]))
        engine.close()
    except EOFError as e:
        checks.check("uci, %s: the program keeps running" % name, False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()


def run_uci_options(program, checks):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin uci")
    try:
        engine.send("uci")
        lines, _ = lines_until(engine, lambda l: l == "uciok", 30)
        hash_line = [l for l in lines if l.startswith("option name Hash ")]
        maximum = int(re.search(r" max (\d+)$", hash_line[0]).group(1)) if hash_line else 0
        for value in ("1e12", "abc", "2", str(maximum + 1), "16", "8"):
            engine.send("setoption name Hash value " + value)
        engine.send("setoption name Threads value two")
        engine.send("isready")
        lines, ok = lines_until(engine, lambda l: l == "readyok", 60)
        infos = [l for l in lines if l.startswith("info string Option ")]
        checks.check("uci options: each unusable value answered, usable ones quiet",
                     ok and [l.split('"')[1] for l in infos] == ["1e12", "abc", "2", str(maximum + 1), "two"],
                     repr(lines))
        engine.close()
    except EOFError as e:
        checks.check("uci options: the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()


def run_wb_case(program, checks, name, commands, expected):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin xboard")
    try:
        _, ok = start_xboard(engine)
        if not checks.check("winboard, %s: start-up" % name, ok):
            return
        for command in commands + ["ping 9"]:
            engine.send(command)
        lines, ok = lines_until(engine, lambda l: l == "pong 9", 60)
        answers = [l for l in lines[:-1] if not thinking_line(l)]
        checks.check("winboard, %s" % name, ok and answers == expected, repr(lines))
        checks.check("winboard, %s: no move" % name, not any(l.startswith("move ") for l in lines), repr(lines))
        engine.close()
    except EOFError as e:
        checks.check("winboard, %s: the program keeps running" % name, False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()


def write_oversized_book(path):
    """Three keys in every bucket of the table: more than it holds."""
    rng = random.Random(7)
    with open(path, "wb") as f:
        for k in range(3):
            for bucket in range(BOOK_BUCKETS):
                key = bucket | (rng.getrandbits(47) << 17)
                f.write(struct.pack("<Qh", key, 1))
    return 3 * BOOK_BUCKETS


def run_book_full(program, checks, workdir):
    records = write_oversized_book(os.path.join(workdir, "Oversized.obk"))
    write_wb_settings(workdir, {"BookPath": "Oversized.obk"})
    for mode in ("uci", "winboard"):
        engine = EngineProcess([program], cwd=workdir, name="velkin " + mode)
        try:
            lines, ok = start_uci(engine) if mode == "uci" else start_xboard(engine)
            expected = ["info string Book Full! %d positions not loaded." % (records - BOOK_CAPACITY),
                        "info string %d opening positions loaded." % BOOK_CAPACITY]
            book_lines = [l for l in lines if "Book Full" in l or "opening positions" in l]
            checks.check(mode + ": a book larger than the table says so", ok and book_lines == expected,
                         repr(book_lines))
            engine.close()
        except EOFError as e:
            checks.check(mode + ": the program keeps running", False, str(e))
        finally:
            if engine.proc.poll() is None:
                engine.proc.kill()
    os.remove(os.path.join(workdir, "engineWB.dft"))


def run(program):
    checks = Checks()
    workdir, program = private_copy(program)
    try:
        for name, commands, expect in UCI_CASES:
            run_uci_case(program, checks, name, commands, expect)
        run_uci_options(program, checks)
        for name, commands, expected in WB_CASES:
            run_wb_case(program, checks, name, commands, expected)
        run_book_full(program, checks, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(run(sys.argv[1]))
