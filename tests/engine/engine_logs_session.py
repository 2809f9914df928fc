"""What the program leaves in its logs, and that no log can stop it, driven as
an interface drives it:
- a game the engine resigns is logged as it was played: the moves sent both
  ways, move for move, and no move after the resignation;
- the opponent's name from "name" is the logged player's name;
- a game that the interface ends with "force" and then "result" (as
  cutechess-cli ends every game) names the engine on the side it played, as
  one ended by "result" alone does;
- a log that is a FIFO (testlog.txt, WinboardGames.pgn) with no reader, with a
  reader that reads and with one that never reads: the engine answers every
  "ping" and ends on "quit"; a reader that reads sees every line (the Windows
  program passes a pipe over: its reader sees nothing);
- a position line too long to read (UCI "position", WinBoard "setboard")
  refuses the position: no move is searched in the earlier one;
- a line after the half line of a copy stopped while it wrote starts on its own.

Usage: engine_logs_session.py [--launcher PROGRAM] PROGRAM
With a launcher (Wine) the program is started as LAUNCHER PROGRAM."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import Board, Checks, EngineProcess, lines_until, private_copy, quiet_for  # noqa: E402

RESIGN_FEN = "r3k3/pppp4/8/8/8/8/PPPP1Q2/R3K3 w - - 0 1"
GAMES_FILE = "WinboardGames.pgn"
DEBUG_LOG = "testlog.txt"
# Past the 1 MiB that the program reads of a line.
LONG_LINE_LENGTH = 1100 * 1024
LONG_TIMEOUT = 120


class Folder:
    """A private copy of the program with its settings file; sessions started
    from it share its logs."""

    def __init__(self, launcher, program, settings):
        self.launcher = launcher
        self.dir, self.program = private_copy(program)
        with open(os.path.join(self.dir, "engineWB.dft"), "w") as f:
            for key, value in sorted(settings.items()):
                f.write("%s=%s\n" % (key, value))

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self):
        return EngineProcess(self.launcher + [self.program], cwd=self.dir, name="velkin")

    def read(self, name):
        if not os.path.exists(self.path(name)):
            return ""
        with open(self.path(name), "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def xboard(engine, checks, name):
    engine.send("xboard")
    engine.send("protover 2")
    _, ok = lines_until(engine, lambda l: l == "feature done=1", LONG_TIMEOUT)
    return checks.check(name + ": the features come", ok)


def ping(engine, checks, name, n, timeout=LONG_TIMEOUT):
    engine.send("ping %d" % n)
    lines, ok = lines_until(engine, lambda l: l == "pong %d" % n, timeout)
    checks.check(name, ok, "no pong %d" % n)
    return lines


def quit_ends(engine, checks, name):
    status = engine.close(timeout=LONG_TIMEOUT)
    checks.check(name + ": quit ends the program with status 0", status == 0, "status %r" % status)


# ---------------------------------------------------------------- game files

GAME_START = re.compile(r"^\[Event ", re.M)
MOVE = re.compile(r"([a-h][1-8])[-x]([a-h][1-8])(?:=?([QRBNqrbn]))?")


def ended_early(checks, name, error):
    checks.check(name + ": the program keeps running", False, str(error))


def stop(*engines):
    """Ends the copies a check started that are still running."""
    for engine in engines:
        if engine.proc.poll() is None:
            engine.proc.kill()
            engine.proc.wait()


def logged_games(text):
    starts = [m.start() for m in GAME_START.finditer(text)]
    return [text[b:e] for b, e in zip(starts, starts[1:] + [len(text)])]


def tag(game, name):
    match = re.search(r'^\[%s "([^"]*)"\]' % re.escape(name), game, re.M)
    return match.group(1) if match else None


def logged_moves(game):
    """The movetext's moves as coordinate text (the writer's long algebraic)."""
    movetext = game.split("\n\n", 1)[1] if "\n\n" in game else ""
    movetext = re.sub(r"\{[^}]*\}", " ", movetext)
    moves = []
    for word in movetext.split():
        match = MOVE.search(word)
        if match:
            moves.append(match.group(1) + match.group(2) + (match.group(3) or "").lower())
    return moves


def uci_best_move(helper, fen, moves, depth):
    helper.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
    helper.send("go depth %d" % depth)
    line = helper.wait_for(lambda l: l.startswith("bestmove"), LONG_TIMEOUT)
    return line.split()[1] if line else None


def check_resigned_game(folder, checks):
    """White a queen up, played by a second copy over UCI; the engine plays
    Black until it resigns. The logged game holds exactly the moves sent."""
    name = "resigned game"
    engine = folder.start()
    helper = folder.start()
    try:
        helper.send("uci")
        helper.wait_for(lambda l: l == "uciok", LONG_TIMEOUT)
        if not xboard(engine, checks, name):
            return
        engine.send("name Challenger")
        engine.send("new")
        engine.send("force")
        engine.send("setboard " + RESIGN_FEN)
        # Clocks far from running out: the depth decides each move.
        engine.send("level 0 60 0")
        engine.send("sd 6")
        board = Board(RESIGN_FEN)
        played = []
        resigned = False
        while len(played) < 80 and not resigned:
            white = uci_best_move(helper, RESIGN_FEN, played, 4)
            if white is None or board.normalise(white) is None:
                checks.check(name + ": White's move from the helper", False, repr(white))
                return
            board.play(white)
            played.append(white)
            engine.send("time 360000")
            engine.send("otim 360000")
            engine.send(white)
            if len(played) == 1:
                engine.send("go")
            line = engine.wait_for(lambda l: l.startswith("move ") or l == "resign", LONG_TIMEOUT)
            if line is None:
                checks.check(name + ": the engine answers each move", False, "no move or resign")
                return
            if line == "resign":
                resigned = True
                break
            move = line.split()[1]
            if not checks.check(name + ": the engine's move is legal", board.normalise(move) is not None, line):
                return
            board.play(move)
            played.append(move)
        if not checks.check(name + ": the engine resigns", resigned, "%d plies without" % len(played)):
            return
        checks.check(name + ": nothing after resign", quiet_for(engine, 0.5, lambda l: l.startswith("move ")))
        engine.send("result 1-0 {Black resigns}")
        ping(engine, checks, name + ": ping after the result", 1)

        # The engine now plays White: the opponent's name is Black's.
        engine.send("new")
        engine.send("name Second Opponent")
        engine.send("sd 3")
        engine.send("go")
        first = engine.wait_for(lambda l: l.startswith("move "), LONG_TIMEOUT)
        reply = Board()
        if first and reply.normalise(first.split()[1]):
            reply.play(first.split()[1])
            engine.send(reply.legal_moves()[0])
            engine.wait_for(lambda l: l.startswith("move "), LONG_TIMEOUT)
        engine.send("result 1/2-1/2")
        ping(engine, checks, name + ": ping after the second result", 2)
        quit_ends(engine, checks, name)

        games = logged_games(folder.read(GAMES_FILE))
        if not checks.check(name + ": two games logged", len(games) == 2, repr(folder.read(GAMES_FILE)[:400])):
            return
        resigned_game, second = games
        moves = logged_moves(resigned_game)
        checks.check(name + ": logged move for move as played (%d plies)" % len(played), moves == played,
                     "logged %r, played %r" % (moves, played))
        checks.check(name + ": its ply count is the plies played", tag(resigned_game, "Current Ply") ==
                     str(len(played)), repr(tag(resigned_game, "Current Ply")))
        banner = tag(resigned_game, "Black") or ""
        checks.check(name + ": name gives White's player", tag(resigned_game, "White") == "Challenger" and
                     banner.startswith("VelkinChess"), repr((tag(resigned_game, "White"), banner)))
        checks.check(name + ": name gives Black's player when the engine plays White",
                     tag(second, "Black") == "Second Opponent" and tag(second, "White") == banner,
                     repr((tag(second, "White"), tag(second, "Black"))))
    except EOFError as e:
        ended_early(checks, name, e)
    finally:
        stop(engine, helper)


# The engine's side, and whether the interface ends the game with "force"
# before "result"; a game of each, one after another in one session.
NAMED_GAMES = (("Black", True), ("Black", False), ("White", True), ("White", False))


def named_game_row(side, forced):
    return "engine %s, result %s" % (side, "after force" if forced else "alone")


def play_named_game(engine, checks, side, forced):
    """The session of an interface that names the opponent "Third Opp": as
    Black the engine answers e2e4 and d2d4, as White it moves after "go" and
    answers the first legal reply; then the opponent resigns."""
    row = named_game_row(side, forced)
    for command in ("new", "name Third Opp", "level 0 1 0", "time 6000", "otim 6000"):
        engine.send(command)
    board = Board()
    for ply in range(2):
        if side == "White" and ply == 0:
            engine.send("go")
        else:
            move = "e2e4d2d4"[4 * ply:4 * ply + 4] if side == "Black" else board.legal_moves()[0]
            move = move if board.normalise(move) else board.legal_moves()[0]
            board.play(move)
            engine.send(move)
        line = engine.wait_for(lambda l: l.startswith("move "), LONG_TIMEOUT)
        if not checks.check(row + ": the engine's move %d is legal" % (ply + 1),
                            line is not None and board.normalise(line.split()[1]) is not None, repr(line)):
            return False
        board.play(line.split()[1])
    if forced:
        engine.send("force")
    engine.send("result 0-1 {White resigns}" if side == "Black" else "result 1-0 {Black resigns}")
    return True


def check_named_games(launcher, program, checks):
    folder = Folder(launcher, program, {"LogGames": 1})
    engine = folder.start()
    name = "games against a named opponent"
    try:
        if not xboard(engine, checks, name):
            return
        for n, (side, forced) in enumerate(NAMED_GAMES):
            if not play_named_game(engine, checks, side, forced):
                return
            ping(engine, checks, named_game_row(side, forced) + ": pong after the result", n + 1)
        quit_ends(engine, checks, name)
        text = folder.read(GAMES_FILE)
        games = logged_games(text)
        if not checks.check(name + ": every game logged", len(games) == len(NAMED_GAMES), repr(text[:400])):
            return
        for game, (side, forced) in zip(games, NAMED_GAMES):
            white, black = tag(game, "White"), tag(game, "Black")
            engine_name, opponent = (black, white) if side == "Black" else (white, black)
            checks.check(named_game_row(side, forced) + ": the engine's name on its side, the opponent's on the other",
                         (engine_name or "").startswith("VelkinChess") and opponent == "Third Opp",
                         repr((white, black)))
    except EOFError as e:
        ended_early(checks, name, e)
    finally:
        stop(engine)
        folder.remove()


# ---------------------------------------------------------------- pipe logs

class PipeReader:
    """A reader of a FIFO: "cat", or one that opens it and never reads."""

    def __init__(self, path, reads):
        command = ["cat", path] if reads else ["sh", "-c", 'exec 3<"$0"; exec sleep 600', path]
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE)
        self.text = b""
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        self.text = self.proc.stdout.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.thread.join(10)
        self.proc.wait()
        return self.text.decode("utf-8", "replace").replace("\r\n", "\n")


def short_game(engine, n, paced=True):
    """A logged game in force mode; paced, with the round trip of a ping and a
    pause after each move, so that a reader of a log opened anew for each
    line would see its end between them."""
    engine.send("new")
    engine.send("force")
    for ply, move in enumerate(("e2e4", "e7e5", "g1f3", "b8c6")):
        engine.send(move)
        if paced:
            engine.send("ping %d" % (100 * n + ply))
            engine.wait_for(lambda l, p=100 * n + ply: l == "pong %d" % p, LONG_TIMEOUT)
            time.sleep(0.1)
    engine.send("result 1/2-1/2")


def check_pipe_log(launcher, program, checks, log, reader_kind, reader_sees):
    settings = {"DebugLog": 1 if log == DEBUG_LOG else 0, "LogGames": 1}
    folder = Folder(launcher, program, settings)
    os.mkfifo(folder.path(log))
    name = "%s a FIFO, %s" % (log, {None: "no reader", True: "a reader", False: "a reader that never reads"}[
        reader_kind])
    reader = PipeReader(folder.path(log), reader_kind) if reader_kind is not None else None
    engine = folder.start()
    try:
        if not xboard(engine, checks, name):
            return
        ping(engine, checks, name + ": pong", 1)
        for n in range(1, 3):
            short_game(engine, n)
        ping(engine, checks, name + ": pong after two logged games", 2)
        if reader_kind is False:
            # More than any pipe holds, so that a log that waits would stop here.
            for n in range(5000 if log == DEBUG_LOG else 400):
                if log == DEBUG_LOG:
                    engine.send("ping %d" % (1000 + n))
                else:
                    short_game(engine, 10 + n, paced=False)
            ping(engine, checks, name + ": pong after its pipe is full", 3)
        quit_ends(engine, checks, name)
        if reader is not None and reader_kind:
            text = reader.stop()
            if log == DEBUG_LOG:
                expected = ["Received : ping %d" % n for n in (1, 100, 101, 102, 103, 200, 203, 2)]
                seen = [line for line in expected if line in text.split("\n")]
                ok = seen == expected if reader_sees else not text
                checks.check(name + (": the reader sees every line" if reader_sees else
                                     ": the Windows program passes the pipe over"), ok, repr(text[-300:]))
            else:
                count = len(logged_games(text))
                ok = count == 2 if reader_sees else count == 0
                checks.check(name + (": the reader sees both games" if reader_sees else
                                     ": the Windows program passes the pipe over"), ok, repr(text[-300:]))
    except EOFError as e:
        ended_early(checks, name, e)
    finally:
        stop(engine)
        if reader is not None:
            reader.stop()
        folder.remove()


# ---------------------------------------------------------------- long lines and half lines

def check_long_position_lines(launcher, program, checks):
    folder = Folder(launcher, program, {})
    name = "a position line of %d characters" % LONG_LINE_LENGTH
    engine = folder.start()
    try:
        engine.send("uci")
        engine.wait_for(lambda l: l == "uciok", LONG_TIMEOUT)
        shuffle = " g8f6 g1f3 f6g8 f3g1"
        line = "position startpos moves e2e4" + shuffle * ((LONG_LINE_LENGTH - 28) // len(shuffle) + 1)
        engine.send(line)
        engine.send("go depth 5")
        lines, ok = lines_until(engine, lambda l: l.startswith("bestmove"), LONG_TIMEOUT)
        checks.check("UCI " + name + ": the position is refused and go searches none",
                     ok and lines[-1].split()[:2] == ["bestmove", "0000"] and
                     any(l.startswith("info string No search") for l in lines), repr(lines[-3:]))
        engine.send("position startpos moves e2e4")
        engine.send("go depth 3")
        best = engine.wait_for(lambda l: l.startswith("bestmove"), LONG_TIMEOUT)
        after = Board()
        after.play("e2e4")
        checks.check("UCI: the next position line is taken", best is not None and
                     after.normalise(best.split()[1]) is not None, repr(best))
        quit_ends(engine, checks, "UCI " + name)

        engine = folder.start()
        if not xboard(engine, checks, "WinBoard " + name):
            return
        engine.send("new")
        engine.send("force")
        fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
        engine.send("setboard " + fen + " " * LONG_LINE_LENGTH)
        engine.send("go")
        lines = ping(engine, checks, "WinBoard " + name + ": pong", 1)
        checks.check("WinBoard " + name + ": setboard is refused and go plays no move",
                     any(l.startswith("tellusererror") for l in lines) and
                     not any(l.startswith("move ") for l in lines), repr(lines[-4:]))
        quit_ends(engine, checks, "WinBoard " + name)
    except EOFError as e:
        ended_early(checks, name, e)
    finally:
        stop(engine)
        folder.remove()


def check_half_line(launcher, program, checks):
    folder = Folder(launcher, program, {"DebugLog": 1})
    half = "Received : xbo"
    with open(folder.path(DEBUG_LOG), "w") as f:
        f.write(half)
    engine = folder.start()
    name = "testlog.txt ending in a half line"
    try:
        if xboard(engine, checks, name):
            ping(engine, checks, name + ": pong", 1)
        quit_ends(engine, checks, name)
        text = folder.read(DEBUG_LOG)
        checks.check(name + ": the next line starts on its own", text.startswith(half + "\nReceived : xboard\n"),
                     repr(text[:60]))
    except EOFError as e:
        ended_early(checks, name, e)
    finally:
        stop(engine)
        folder.remove()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", default=None)
    parser.add_argument("program")
    args = parser.parse_args()
    launcher = [args.launcher] if args.launcher else []
    # The Windows program passes a pipe over: Windows has no write that takes
    # only what a pipe holds at once.
    reader_sees = not args.launcher
    checks = Checks()

    folder = Folder(launcher, args.program, {"LogGames": 1})
    try:
        check_resigned_game(folder, checks)
    finally:
        folder.remove()
    check_named_games(launcher, args.program, checks)
    for log in (DEBUG_LOG, GAMES_FILE):
        for reader_kind in (None, True, False):
            check_pipe_log(launcher, args.program, checks, log, reader_kind, reader_sees)
    check_long_position_lines(launcher, args.program, checks)
    check_half_line(launcher, args.program, checks)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
