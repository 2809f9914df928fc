"""Scripted UCI session against the program: the handshake, positions, every
kind of "go" with its one "bestmove", pondering, stop races, every option,
and commands hidden inside option values.

Usage: uci_session.py PROGRAM [BANNER_SUFFIX]"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Checks, EngineProcess, UciSessionBase, board_after, lines_until, private_copy,  # noqa: E402
                             quiet_for)

MATED_FEN = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"
STALEMATE_FEN = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
PONDER_RACES = 40


def is_bestmove(line):
    return line.startswith("bestmove")


def expected_handshake(suffix):
    return [
        "id name VelkinChess Sable 2.9 %s" % suffix,
        "id author Quarrinel",
        "option name Hash type spin default 64 min 4 max 262144",
        "option name Clear Hash type button",
        "option name Ponder type check",
        "option name OwnBook type check default true",
        "option name Debug Log type check default false",
        "option name UCI_Chess960 type check default false",
        "option name Threads type spin default 1 min 1 max 256",
        "option name SyzygyPath type string",
        "option name SyzygyProbeDepth type spin default 2 min 1 max 16",
        "option name MultiPV type spin default 1 min 1 max 20",
        "option name ContemptMid type spin default 0 min -50 max 50",
        "option name ContemptEnd type spin default 0 min -50 max 50",
        "uciok",
    ]


class Session(UciSessionBase):
    sync_timeout = 30

    def bestmove(self, name, board, timeout=60):
        """Waits for one "bestmove"; checks that it is legal (or 0000 when the
        board has no move). Returns the lines up to it."""
        lines, ok = lines_until(self.engine, is_bestmove, timeout)
        if not self.checks.check(name + ": bestmove arrives", ok, "none within %d s" % timeout):
            return lines
        words = lines[-1].split()
        move = words[1] if len(words) > 1 else ""
        if board.legal_moves():
            self.checks.check(name + ": bestmove is legal", board.normalise(move) is not None, lines[-1])
        else:
            self.checks.check(name + ": bestmove 0000 without legal moves", move == "0000", lines[-1])
        if len(words) >= 4 and words[2] == "ponder" and board.normalise(move):
            after = board.copy()
            after.play(move)
            self.checks.check(name + ": ponder move is legal", after.normalise(words[3]) is not None, lines[-1])
        return lines


def run(program, suffix):
    checks = Checks()
    workdir, program = private_copy(program)
    s = Session(program, checks)
    try:
        s.send("uci")
        handshake = [s.engine.read_line(30) for _ in range(15)]
        checks.check("handshake lines in order", handshake == expected_handshake(suffix), repr(handshake))
        s.sync("isready after the handshake")

        moves = ["e2e4", "e7e5", "g1f3"]
        s.send("position startpos moves " + " ".join(moves))
        s.send("go depth 5")
        lines = s.bestmove("go depth", board_after(None, moves))
        checks.check("go depth: info lines with a pv", any(l.startswith("info") and " pv " in l for l in lines))

        s.send("position startpos moves e2e4  e7e5   g1f3 b8c6")
        s.send("go wtime 3000 btime 3000 winc 100 binc 100")
        s.bestmove("go wtime/btime/winc/binc", board_after(None, ["e2e4", "e7e5", "g1f3", "b8c6"]))
        s.send("go movetime 200")
        s.bestmove("go movetime", board_after(None, ["e2e4", "e7e5", "g1f3", "b8c6"]))

        # Pondering: no answer before "ponderhit", one after it.
        s.send("setoption name Ponder value true")
        s.send("position startpos moves d2d4 d7d5")
        s.send("go ponder wtime 3000 btime 3000")
        checks.check("go ponder: silent until ponderhit", quiet_for(s.engine, 0.5, is_bestmove))
        s.send("ponderhit")
        s.bestmove("go ponder then ponderhit", board_after(None, ["d2d4", "d7d5"]))
        s.sync("isready after ponderhit")

        # A ponder miss: "stop" right after "go ponder", many times over.
        board = board_after(None, ["c2c4"])
        for _ in range(PONDER_RACES):
            s.send("position startpos moves c2c4")
            s.send("go ponder wtime 5000 btime 5000")
            s.send("stop")
        lines = s.sync("isready after the ponder races")
        answers = [l for l in lines if is_bestmove(l)]
        checks.check("go ponder then stop: one bestmove each", len(answers) == PONDER_RACES,
                     "%d bestmove lines for %d searches" % (len(answers), PONDER_RACES))
        checks.check("go ponder then stop: every bestmove legal",
                     all(board.normalise(l.split()[1]) for l in answers))

        s.send("position startpos")
        s.send("go infinite")
        checks.check("go infinite: silent until stop", quiet_for(s.engine, 0.7, is_bestmove))
        s.send("stop")
        s.bestmove("go infinite then stop", board_after(None, []))

        for name, fen in (("checkmated", MATED_FEN), ("stalemated", STALEMATE_FEN)):
            s.send("position fen " + fen)
            s.send("go depth 3")
            s.bestmove("go on a %s position" % name, board_after(fen, []))
        s.send("position fen " + MATED_FEN)
        s.send("go infinite")
        checks.check("go infinite without legal moves: silent until stop", quiet_for(s.engine, 0.4, is_bestmove))
        s.send("stop")
        s.bestmove("go infinite without legal moves", board_after(MATED_FEN, []))

        # Every option; none of them answers.
        log_file = os.path.join(workdir, "testlog.txt")
        options = ["Hash value 16", "Clear Hash", "OwnBook value false", "Debug Log value true",
                   "UCI_Chess960 value false", "Threads value 2", "SyzygyProbeDepth value 4", "MultiPV value 3",
                   "ContemptMid value 10", "ContemptEnd value 5", "Ponder value false"]
        for option in options:
            s.send("setoption name " + option)
        lines = s.sync("isready after setting every option")
        checks.check("options give no answer", all(l == "readyok" for l in lines), repr(lines))
        checks.check("Debug Log writes testlog.txt", os.path.exists(log_file) and
                     "Received : isready" in open(log_file).read())
        s.send("setoption name Debug Log value false")

        s.send("position startpos moves e2e4")
        s.send("go infinite")
        lines, ok = lines_until(s.engine, lambda l: " multipv 3 " in l, 20)
        checks.check("MultiPV 3: third line in analysis", ok)
        s.send("stop")
        s.bestmove("analysis with two threads and three lines", board_after(None, ["e2e4"]))
        # More lines asked for than there are legal moves: only lines with a move.
        two_moves = "7k/8/8/8/8/8/8/K6R b - - 0 1"
        s.send("setoption name MultiPV value 5")
        s.send("position fen " + two_moves)
        s.send("go infinite")
        lines, ok = lines_until(s.engine, lambda l: " multipv 2 " in l, 20)
        time.sleep(0.3)
        s.send("stop")
        lines += s.bestmove("analysis with five lines of two moves", board_after(two_moves, []))
        shown = [l for l in lines if l.startswith("info multipv")]
        checks.check("MultiPV 5 of two moves: lines 1 and 2 only", ok and shown and
                     all(l.split()[2] in ("1", "2") and l.split()[-1] != "pv" for l in shown),
                     repr([l for l in shown if l.split()[2] not in ("1", "2")][:3]))
        s.send("setoption name MultiPV value 3")
        s.send("position startpos")
        s.send("go depth 6")
        s.bestmove("go depth with two threads", board_after(None, []))

        # Keywords inside an option value are part of the value.
        s.send("setoption name SyzygyPath value /no such dir/go infinite/quit")
        s.send("setoption name SyzygyPath value /tmp/stop;/tmp/go depth 3")
        checks.check("a path holding go and quit starts nothing", quiet_for(s.engine, 0.5, is_bestmove))
        s.sync("the program is still there after that path")
        checks.check("still running", s.engine.proc.poll() is None)

        s.send("ucinewgame")
        s.sync("isready after ucinewgame")
        s.send("position startpos moves e2e4")
        s.send("go depth 4")
        s.bestmove("go after ucinewgame", board_after(None, ["e2e4"]))

        code = s.engine.close(timeout=20)
        checks.check("quit ends the program with status 0", code == 0, "status %r" % code)
    except EOFError as e:
        checks.check("the program keeps running", False, str(e))
    finally:
        if s.engine.proc.poll() is None:
            s.engine.proc.kill()
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish(s.engine)


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "avx2"))
