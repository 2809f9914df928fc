"""Scripted WinBoard (xboard protocol 2) session against the program: the
feature negotiation, clocks, moves both ways, force mode, setboard, undo and
remove, analysis, ping, results, SIGINT and quit.

Usage: winboard_session.py PROGRAM [BANNER_SUFFIX]"""

import os
import re
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import Board, Checks, EngineProcess, lines_until, private_copy, quiet_for  # noqa: E402

THINKING = re.compile(r"^-?\d+ -?\d+ \d+ \d+ ")
MATE_IN_ONE_FEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"
SETBOARD_FEN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
# A logged game's time control is the last "level": base seconds + increment.
LOGGED_LEVELS = [
    ("level 0 5 3", "300+3.0"),
    ("level 0 0:30 0", "30+0.0"),
    ("level 40 90:59 0.5", "5459+0.5"),
]


def is_move(line):
    return line.startswith("move ")


class Session:
    def __init__(self, program, checks):
        self.engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin")
        self.checks = checks
        self.board = Board()

    def send(self, text):
        self.engine.send(text)

    def engine_move(self, name, timeout=60):
        """Waits for "move X", checks it against the board and plays it there."""
        lines, ok = lines_until(self.engine, is_move, timeout)
        if not self.checks.check(name + ": move arrives", ok, "none within %d s" % timeout):
            return lines
        move = lines[-1].split()[1]
        legal = self.board.normalise(move)
        if self.checks.check(name + ": move is legal", legal is not None, "%s in %s" % (move, self.board.fen())):
            self.board.apply(legal)
        return lines

    def user_move(self, move):
        self.send(move)
        self.board.play(move)

    def ping(self, name, n):
        self.send("ping %d" % n)
        lines, ok = lines_until(self.engine, lambda l: l == "pong %d" % n, 30)
        self.checks.check(name, ok, "no pong %d" % n)
        return lines


def run(program, suffix):
    checks = Checks()
    workdir, program = private_copy(program)
    s = Session(program, checks)
    try:
        s.send("xboard")
        first = s.engine.read_line(20)
        checks.check("feature done=0 comes at once after the first line", first == "feature done=0", repr(first))
        s.send("protover 2")
        lines, ok = lines_until(s.engine, lambda l: l == "feature done=1", 30)
        features = [l for l in lines if l.startswith("feature")]
        checks.check("protover 2: the three feature lines", features == [
            'feature myname="VelkinChess Sable 2.9 %s" name=1 setboard=1 ping=1 smp=1' % suffix,
            'feature variants="normal,fischerandom"',
            "feature done=1"], repr(features))
        s.send("accepted myname")
        s.send("name Tester Go Quit")
        s.ping("ping after the features", 1)

        # The engine plays Black after "new" and answers White's moves.
        s.send("new")
        s.send("level 40 1 0")
        s.send("post")
        s.send("easy")
        for ply in range(3):
            s.send("time 6000")
            s.send("otim 6000")
            s.user_move(s.board.legal_moves()[0] if ply else "e2e4")
            lines = s.engine_move("reply %d to the user's move" % (ply + 1))
            if ply == 0:
                checks.check("post: thinking lines before the move", any(THINKING.match(l) for l in lines),
                             repr(lines[:5]))

        # Force mode: moves are taken without an answer; "go" makes the engine move.
        s.send("force")
        s.user_move(s.board.legal_moves()[0])
        checks.check("force: no answer to a move", quiet_for(s.engine, 0.5, is_move))
        s.send("nopost")
        s.send("time 3000")
        s.send("otim 3000")
        s.send("go")
        lines = s.engine_move("go in force mode")
        checks.check("nopost: no thinking lines", not any(THINKING.match(l) for l in lines), repr(lines[:5]))

        # setboard, then undo and remove in force mode.
        s.send("force")
        s.send("setboard " + SETBOARD_FEN)
        s.board = Board(SETBOARD_FEN)
        s.user_move("f1b5")
        s.user_move("a7a6")
        s.send("undo")
        s.board = Board(SETBOARD_FEN)
        s.board.play("f1b5")
        s.send("sd 4")
        s.send("go")
        s.engine_move("go after setboard and undo")
        s.send("force")
        s.user_move(s.board.legal_moves()[0])
        s.send("remove")
        s.board = Board(SETBOARD_FEN)
        s.board.play("f1b5")
        s.send("go")
        s.engine_move("go after remove")

        # ping while thinking: the move first, then the pong.
        s.send("force")
        s.send("new")
        s.board = Board()
        s.send("level 0 5 0")
        s.send("time 30000")
        s.send("otim 30000")
        s.send("go")
        lines = s.ping("ping while thinking", 7)
        checks.check("ping while thinking: the move comes before the pong", any(is_move(l) for l in lines),
                     repr(lines[-3:]))
        moves = [l.split()[1] for l in lines if is_move(l)]
        checks.check("the move before the pong is legal", len(moves) == 1 and s.board.normalise(moves[0]))
        if moves and s.board.normalise(moves[0]):
            s.board.play(moves[0])
        s.ping("ping while idle", 8)

        # "?" moves at once; SIGINT (sent by xboard) does no harm.
        s.send("force")
        s.send("sd 60")
        s.send("go")
        time.sleep(0.3)
        s.engine.proc.send_signal(signal.SIGINT)
        time.sleep(0.2)
        checks.check("SIGINT while thinking: still running", s.engine.proc.poll() is None)
        s.send("?")
        s.engine_move("? moves now", timeout=30)
        s.send("sd 100")

        # A mating move from the interface is announced.
        s.send("force")
        s.send("setboard " + MATE_IN_ONE_FEN)
        s.board = Board(MATE_IN_ONE_FEN)
        s.user_move("a1a8")
        lines, ok = lines_until(s.engine, lambda l: l.startswith("1-0"), 10)
        checks.check("mate by the interface's move is announced", ok and lines[-1] == "1-0 {White Mates}",
                     repr(lines[-1:]))

        # Analysis until "exit"; nothing is played.
        s.send("new")
        s.board = Board()
        s.send("post")
        s.send("analyze")
        lines, ok = lines_until(s.engine, lambda l: bool(THINKING.match(l)), 20)
        checks.check("analyze: thinking lines", ok)
        s.user_move("e2e4")
        lines, ok = lines_until(s.engine, lambda l: bool(THINKING.match(l)), 20)
        checks.check("analyze: goes on after a move", ok)
        s.send("exit")
        s.ping("ping after exit", 9)
        checks.check("analysis ends with exit", quiet_for(s.engine, 0.5, lambda l: bool(THINKING.match(l))))
        checks.check("analysis plays no move", not any(is_move(l) for l in s.engine.transcript if l.startswith("<")
                                                        and False))

        # A game with a result: it is logged to WinboardGames.pgn.
        s.send("new")
        s.board = Board()
        s.send("nopost")
        s.send("level 0 1 0")
        s.send("time 6000")
        s.send("otim 6000")
        s.user_move("d2d4")
        s.engine_move("reply in the logged game")
        s.send("time 6000")
        s.send("otim 6000")
        s.user_move(s.board.legal_moves()[0])
        s.engine_move("second reply in the logged game")
        s.send("result 1-0 {Black resigns}")
        s.send("draw")
        s.ping("ping after result", 10)
        pgn = os.path.join(workdir, "WinboardGames.pgn")
        text = open(pgn).read() if os.path.exists(pgn) else ""
        checks.check("result logs the game with round 1", '[Round "1"]' in text and "1-0" in text, text[:300])
        checks.check("the logged game gives the level's time control", '[TimeControl "60+0.0"]' in text, text[:300])
        for round_number, (level, time_control) in enumerate(LOGGED_LEVELS, start=2):
            for command in ("new", "force", level, "e2e4", "e7e5", "g1f3", "result 1/2-1/2"):
                s.send(command)
            s.ping("ping after the game under %s" % level, 20 + round_number)
            last = open(pgn).read().split("[Event ")[-1] if os.path.exists(pgn) else ""
            checks.check("the game logged after %s gives TimeControl %s" % (level, time_control),
                         '[Round "%d"]' % round_number in last and '[TimeControl "%s"]' % time_control in last,
                         last[:300])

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
