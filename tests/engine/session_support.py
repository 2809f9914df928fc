"""Shared pieces of the scripted session tests: a private working copy of the
program (so that settings files, logs and game files stay out of the build
directory), a session on its pipes, and a small check list that reports
"N passed, N failed"."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess_referee import Board, EngineProcess  # noqa: E402

DATA_FILES = ("NeuralNets.nwt", "EndgameBitbases.egb", "TestBook.obk")


def private_copy(binary):
    """Copies the program (and the data files beside it) into a fresh directory."""
    directory = tempfile.mkdtemp(prefix="velkin-session-")
    target = os.path.join(directory, os.path.basename(binary))
    shutil.copy2(binary, target)
    for name in DATA_FILES:
        source = os.path.join(os.path.dirname(os.path.abspath(binary)), name)
        if os.path.exists(source):
            shutil.copy2(source, directory)
    return directory, target


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("PASS %s" % name)
        else:
            self.failed += 1
            print("FAIL %s %s" % (name, detail))
        sys.stdout.flush()
        return ok

    def finish(self, session=None):
        if self.failed and session is not None:
            print("--- transcript (last 80 lines)")
            for line in session.transcript[-80:]:
                print(line)
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def lines_until(session, predicate, timeout):
    """Every line up to and including the first that satisfies the predicate;
    the list ends early (without a match) at the timeout."""
    collected = []
    deadline = time.monotonic() + timeout
    while True:
        line = session.read_line(deadline - time.monotonic())
        if line is None:
            return collected, False
        collected.append(line)
        if predicate(line):
            return collected, True


def quiet_for(session, seconds, predicate):
    """True when no line satisfying the predicate arrives within the seconds;
    other lines are consumed."""
    deadline = time.monotonic() + seconds
    while True:
        line = session.read_line(deadline - time.monotonic())
        if line is None:
            return True
        if predicate(line):
            return False


def board_after(fen, moves):
    board = Board(fen) if fen else Board()
    for move in moves:
        board.play(move)
    return board


def write_wb_settings(directory, entries):
    """Writes the protocol modes' settings file into the program's directory."""
    with open(os.path.join(directory, "engineWB.dft"), "w") as f:
        for key, value in sorted(entries.items()):
            f.write("%s=%s\n" % (key, value))


WB_THINKING = re.compile(r"^(-?\d+) (-?\d+) (\d+) (\d+) ?(.*)$")


def thinking_line(line):
    """A WinBoard thinking line as (depth, score, centiseconds, nodes, move
    texts), or None for any other line."""
    match = WB_THINKING.match(line)
    if not match:
        return None
    depth, score, time_cs, nodes = (int(match.group(i)) for i in range(1, 5))
    return depth, score, time_cs, nodes, match.group(5).split()


def start_xboard(engine, timeout=30):
    """The xboard greeting and the feature negotiation; answers every line
    up to "feature done=1" and whether it came."""
    engine.send("xboard")
    engine.send("protover 2")
    return lines_until(engine, lambda l: l == "feature done=1", timeout)


def start_uci(engine, timeout=30):
    """The UCI handshake, then "isready": answers the lines after "uciok" (the
    start-up's info strings) and whether "readyok" came."""
    engine.send("uci")
    _, ok = lines_until(engine, lambda l: l == "uciok", timeout)
    if not ok:
        return [], False
    engine.send("isready")
    lines, ok = lines_until(engine, lambda l: l == "readyok", timeout)
    return lines[:-1] if ok else lines, ok


__all__ = ["Board", "EngineProcess", "Checks", "private_copy", "lines_until", "quiet_for", "board_after",
           "write_wb_settings", "thinking_line", "start_xboard", "start_uci"]


class UciSessionBase:
    """One engine over UCI with the checks it reports to; sync waits until
    every earlier command is done."""
    sync_timeout = 60

    def __init__(self, program, checks):
        self.engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin")
        self.checks = checks

    def send(self, text):
        self.engine.send(text)

    def sync(self, name):
        self.send("isready")
        lines, ok = lines_until(self.engine, lambda l: l == "readyok", self.sync_timeout)
        self.checks.check(name, ok, "no readyok")
        return lines
