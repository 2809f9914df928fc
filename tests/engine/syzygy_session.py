"""Tablebases in play: with the test tables set through the UCI option
"SyzygyPath" (or the WinBoard settings file), the program mates in KQvK and
KRvK, keeps a KBBvKN win within the 50-move rule against the tables' own
best defence, and, as the defending side against random moves, never lets a
tablebase result slip. After every engine move the position is probed with
the developer tool, half-move clock included.

Usage: syzygy_session.py PROGRAM TOOL TABLES_DIR"""

import glob
import os
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Board, Checks, EngineProcess, lines_until, private_copy, start_uci,  # noqa: E402
                             start_xboard, thinking_line, write_wb_settings)

LOADED = re.compile(r"^info string (\d+)-man syzygy tablebases loaded\.$")
TBHITS = re.compile(r" tbhits (\d+) ")
WIN, DRAW = 2, 0  # tablebase results, side to move's view
SEED = 20261214

# (name, start FEN, engine's colour, opponent, plies at most, the engine is the
# strong side: it keeps the win, clock included, and mates)
STRONG_SIDE_GAMES = [
    ("KQvK against random moves", "8/8/4k3/8/8/8/8/KQ6 w - - 0 1", "w", "random", 60, True),
    ("KRvK against the best defence", "8/8/8/4k3/8/8/8/KR6 w - - 0 1", "w", "best", 70, True),
    # A win 99 plies from zeroing with the clock at 0: one wasted ply at most.
    ("KBBvKN against the best defence", "8/1B1n3k/8/8/8/8/8/K5B1 w - - 0 1", "w", "best", 150, True),
    # Further along the same line with the clock at the limit: 59 plies to
    # zeroing with 41 gone is a win by exactly 100 (one more would spoil it).
    ("KBBvKN at the 50-move limit", "8/5B2/n7/4K3/8/2k5/7B/8 w - - 41 21", "w", "best", 100, True),
]
DEFENDING_GAMES = [
    ("KBBvKN defended against random moves", "8/1B1n3k/8/8/8/8/8/K5B1 w - - 0 1", "b", "random", 40, False),
    ("KQvKR defended against random moves", "8/8/3k4/8/5r2/8/8/1K2Q3 w - - 0 1", "b", "random", 120, False),
]


# Endings whose tablebase move is played without a search: (name, FEN, the
# side to move wins). One report still gives the tables' result and the move.
ROOT_TABLEBASE_MOVES = [
    ("KQvK, the winner to move", "8/8/8/4k3/8/8/3QK3/8 w - - 0 1", True),
    ("KQvK, the loser to move", "8/8/8/4k3/8/8/3QK3/8 b - - 0 1", False),
    ("KBNvK", "8/8/8/4k3/8/8/3BK1N1/8 w - - 0 1", True),
]
UCI_SCORE = re.compile(r" score (cp|mate) (-?\d+) ")
UCI_PV = re.compile(r" pv (\S+)")


def largest_table(tables):
    names = [os.path.basename(p)[:-5] for p in glob.glob(os.path.join(tables, "*.rtbw"))]
    return max((len(n) - 1 for n in names), default=0)


class Prober:
    def __init__(self, tool, tables):
        self.tool = tool
        self.tables = tables

    def probe(self, board):
        """(the tables' move or None, WDL for the side to move or None, DTZ)."""
        out = subprocess.run([self.tool, "probe", self.tables, board.fen()], capture_output=True, text=True,
                             timeout=60)
        words = out.stdout.split()
        if out.returncode != 0:
            raise RuntimeError("probe failed on %s: %s" % (board.fen(), out.stderr))
        if "wdl" not in words:
            return None, None, 0
        move = words[words.index("move") + 1] if "move" in words else None
        return move, int(words[words.index("wdl") + 1]), int(words[words.index("dtz") + 1])

    def engine_view(self, board, engine_colour):
        """The WDL of the engine's side, clock included; bare kings, which
        have no table, are a draw."""
        _, wdl, _ = self.probe(board)
        if wdl is None and board.insufficient_material():
            wdl = DRAW
        if wdl is None:
            return None
        return wdl if board.turn == engine_colour else -wdl


class UciEngine:
    def __init__(self, engine):
        self.engine = engine
        self.tbhits = 0

    def begin(self, start):
        # A new game looks the tables up again.
        self.start = start
        self.engine.send("ucinewgame")

    def move(self, moves):
        self.engine.send("position fen %s%s" % (self.start, " moves " + " ".join(moves) if moves else ""))
        self.engine.send("go depth 8")
        lines, ok = lines_until(self.engine, lambda l: l.startswith("bestmove"), 60)
        for line in lines:
            hits = TBHITS.search(line)
            if hits:
                self.tbhits = max(self.tbhits, int(hits.group(1)))
        words = lines[-1].split() if ok else []
        return words[1] if len(words) > 1 else None

    def opponent_moved(self, move):
        pass


class WinBoardEngine:
    def __init__(self, engine):
        self.engine = engine

    def clocks(self):
        self.engine.send("time 6000")
        self.engine.send("otim 6000")

    def begin(self, start):
        for command in ("new", "easy", "level 0 1 0", "force", "setboard " + start):
            self.engine.send(command)
        self.started = False

    def move(self, moves):
        if not self.started:
            self.clocks()
            self.engine.send("go")
            self.started = True
        lines, ok = lines_until(self.engine, lambda l: l.startswith("move "), 60)
        return lines[-1].split()[1] if ok else None

    def opponent_moved(self, move):
        self.clocks()
        self.engine.send(move)


def play(checks, prober, player, name, start, engine_colour, opponent, max_plies, strong_side, rng):
    """Plays the game; after every engine move the engine's tablebase result
    must be at least what it was before that move, and on the strong side a
    win (clock included) all the way."""
    board = Board(start)
    moves = []
    player.begin(start)
    engine_moves = 0
    while board.outcome() is None and len(moves) < max_plies:
        if board.turn == engine_colour:
            before = prober.engine_view(board, engine_colour)
            move = player.move(moves)
            legal = board.normalise(move) if move else None
            if not checks.check("%s: engine move %d is legal" % (name, engine_moves + 1), legal is not None,
                                "%r in %s" % (move, board.fen())):
                return
            board.apply(legal)
            moves.append(legal)
            engine_moves += 1
            after = prober.engine_view(board, engine_colour)
            if before is not None and (after is None or after < before):
                checks.check("%s: the tablebase result holds" % name, False,
                             "%s took it from %s to %s at %s" % (legal, before, after, board.fen()))
                return
            if strong_side and after != WIN:
                checks.check("%s: the win holds with the clock" % name, False, "%s at %s" % (after, board.fen()))
                return
        else:
            reply = prober.probe(board)[0] if opponent == "best" else None
            reply = (board.normalise(reply) if reply else None) or rng.choice(board.legal_moves())
            board.apply(reply)
            moves.append(reply)
            player.opponent_moved(reply)
    outcome = board.outcome()
    if strong_side:
        won = outcome is not None and outcome[1] == "checkmate" and board.turn != engine_colour
        checks.check("%s: mate within %d plies" % (name, max_plies), won, "%r after %s" % (outcome, moves))
    else:
        lost = outcome is not None and outcome[1] == "checkmate" and board.turn == engine_colour
        checks.check("%s: the result held for %d plies" % (name, len(moves)), not lost, repr(outcome))


def uci_root_reports(checks, prober, engine):
    """Each root tablebase move comes with one info line: mate in the tables'
    distance for the winner (negative for the loser), a tablebase hit and the
    move played as the line."""
    for name, fen, wins in ROOT_TABLEBASE_MOVES:
        name = "uci: root tablebase move, " + name
        _, _, dtz = prober.probe(Board(fen))
        engine.send("ucinewgame")
        engine.send("position fen " + fen)
        engine.send("go depth 6")
        lines, ok = lines_until(engine, lambda l: l.startswith("bestmove"), 60)
        if not checks.check(name + ": bestmove", ok, repr(lines[-3:])):
            continue
        infos = [l for l in lines if l.startswith("info ") and " score " in l]
        if not checks.check(name + ": one info line", len(infos) == 1, repr(lines)):
            continue
        score, pv, hits = UCI_SCORE.search(infos[0]), UCI_PV.search(infos[0]), TBHITS.search(infos[0])
        mate = (abs(dtz) + 1) // 2 * (1 if wins else -1)
        checks.check(name + ": the score says won or lost", score is not None and score.groups() == ("mate", str(mate)),
                     "%s, tables' DTZ %d" % (infos[0], dtz))
        checks.check(name + ": the tablebase hit", hits is not None and int(hits.group(1)) >= 1, infos[0])
        checks.check(name + ": the line is the move played", pv is not None and pv.group(1) == lines[-1].split()[1],
                     repr(lines))


def uci_part(checks, prober, program, tables, rng):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin uci")
    try:
        lines, ok = start_uci(engine)
        checks.check("uci: start-up", ok)
        checks.check("uci: the settings file's SyzygyPath is not applied at start-up",
                     not any(LOADED.match(l) for l in lines), repr(lines))
        # Directories that do not exist and empty entries are passed over.
        engine.send("setoption name SyzygyPath value %s;;%s;" % (os.path.join(tables, "missing"), tables))
        engine.send("isready")
        _, ok = lines_until(engine, lambda l: l == "readyok", 30)
        checks.check("uci: SyzygyPath option taken", ok)
        uci_root_reports(checks, prober, engine)
        player = UciEngine(engine)
        for game in STRONG_SIDE_GAMES + DEFENDING_GAMES:
            name = "uci: " + game[0]
            _, wdl, _ = prober.probe(Board(game[1]))
            checks.check(name + ": the start is a win for White", wdl == WIN, repr(wdl))
            play(checks, prober, player, name, *game[1:], rng)
        checks.check("uci: the search reports tablebase hits", player.tbhits > 0)
        engine.send("quit")
        checks.check("uci: quit ends the program", engine.proc.wait(timeout=20) == 0)
    except EOFError as e:
        checks.check("uci: the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()
    return engine


def winboard_root_reports(checks, engine):
    """With "post", each root tablebase move comes with a thinking line whose
    score is a win for the winner and a loss for the loser, before the move."""
    engine.send("post")
    for name, fen, wins in ROOT_TABLEBASE_MOVES:
        name = "winboard: root tablebase move, " + name
        for command in ("new", "easy", "level 0 1 0", "force", "setboard " + fen, "time 6000", "otim 6000", "go"):
            engine.send(command)
        lines, ok = lines_until(engine, lambda l: l.startswith("move "), 60)
        if not checks.check(name + ": move", ok, repr(lines[-3:])):
            continue
        # The book's line (no book move: all zeros) comes first.
        thinking = [t for t in (thinking_line(l) for l in lines) if t and t[4]]
        if not checks.check(name + ": one thinking line with a move", len(thinking) == 1, repr(lines)):
            continue
        score = thinking[0][1]
        checks.check(name + ": the score says won or lost", score > 9500 if wins else score < -9500, repr(thinking))
    engine.send("force")
    engine.send("nopost")


def winboard_part(checks, prober, program, tables, rng):
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin xboard")
    try:
        lines, ok = start_xboard(engine)
        checks.check("winboard: feature negotiation", ok)
        loaded = [int(m.group(1)) for m in (LOADED.match(l) for l in lines) if m]
        checks.check("winboard: the settings file's tables are announced at start-up",
                     loaded == [largest_table(tables)], repr(lines))
        winboard_root_reports(checks, engine)
        play(checks, prober, WinBoardEngine(engine), "winboard: " + STRONG_SIDE_GAMES[1][0], *STRONG_SIDE_GAMES[1][1:],
             rng)
        engine.send("force")
        engine.send("quit")
        checks.check("winboard: quit ends the program", engine.proc.wait(timeout=20) == 0)
    except EOFError as e:
        checks.check("winboard: the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()
    return engine


def run(program, tool, tables):
    checks = Checks()
    rng = random.Random(SEED)
    prober = Prober(tool, os.path.abspath(tables))
    workdir, program = private_copy(program)
    failing = None
    try:
        write_wb_settings(workdir, {"SyzygyPath": os.path.abspath(tables)})
        for part in (uci_part, winboard_part):
            failed_before = checks.failed
            engine = part(checks, prober, program, os.path.abspath(tables), rng)
            if checks.failed > failed_before and failing is None:
                failing = engine
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish(failing)


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], sys.argv[2], sys.argv[3]))
