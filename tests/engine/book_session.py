"""The opening book in play: a book built from the sample games with the
developer tool, named by "BookPath" in the protocol modes' settings file, is
found by the program in UCI and in WinBoard mode. Inside the book every move
the engine plays is one the book holds, announced by one thinking line that
counts the book's candidates; outside it the engine searches.

Usage: book_session.py PROGRAM TOOL GAMES_DIR"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess_referee import parse_square  # noqa: E402
from session_support import (Board, Checks, EngineProcess, board_after, lines_until, private_copy,  # noqa: E402
                             start_uci, start_xboard, thinking_line, write_wb_settings)

BOOK_NAME = "SampleGames.obk"
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
ENGINE_MOVES_PER_LINE = 3
LOADED = re.compile(r"^info string (\d+) opening positions loaded\.$")
SAN_SQUARE = re.compile(r"([a-h][1-8])(=?[QRBNqrbn])?[+#]?$")


def standard_game_starts(games_dir):
    """Start positions of the sample games of standard chess, in file order."""
    starts = []
    for path in sorted(glob.glob(os.path.join(games_dir, "*.pgn"))):
        for game in open(path).read().split("[Event ")[1:]:
            fen = re.search(r'^\[FEN "([^"]+)"\]', game, re.M)
            if fen and not re.search(r'^\[Variant "', game, re.M) and fen.group(1) not in starts:
                starts.append(fen.group(1))
    return starts


def san_matches(san, board, move):
    """Whether a thinking line's SAN text names the coordinate move: the same
    destination square (castling: the king's two-square step)."""
    if san.rstrip("+#") in ("O-O", "0-0", "O-O-O", "0-0-0"):
        return board.squares[parse_square(move[:2])] in ("K", "k") and abs(ord(move[2]) - ord(move[0])) == 2
    match = SAN_SQUARE.search(san)
    return bool(match) and match.group(1) == move[2:4]


def loaded_counts(lines):
    return [int(m.group(1)) for m in (LOADED.match(l) for l in lines) if m]


class UciDriver:
    """The engine answers "position fen ... moves ..." and "go"."""
    mode = "uci"

    def __init__(self, engine):
        self.engine = engine

    def begin(self, start, moves):
        self.start = start

    def engine_move(self, moves):
        self.engine.send("position fen %s%s" % (self.start, " moves " + " ".join(moves) if moves else ""))
        self.engine.send("go wtime 60000 btime 60000")
        lines, ok = lines_until(self.engine, lambda l: l.startswith("bestmove"), 60)
        words = lines[-1].split() if ok else []
        return lines, words[1] if len(words) > 1 else None

    def opponent_move(self, move):
        pass

    def end(self):
        pass


class WinBoardDriver:
    """The engine set up with "setboard", started with "go", and answering
    each move of the script after that."""
    mode = "winboard"

    def __init__(self, engine):
        self.engine = engine
        self.started = False

    def clocks(self):
        self.engine.send("time 6000")
        self.engine.send("otim 6000")

    def begin(self, start, moves):
        for command in ("new", "easy", "post", "level 0 1 0", "force", "setboard " + start) + tuple(moves):
            self.engine.send(command)
        self.started = False

    def engine_move(self, moves):
        if not self.started:
            self.clocks()
            self.engine.send("go")
            self.started = True
        lines, ok = lines_until(self.engine, lambda l: l.startswith("move "), 60)
        return lines, lines[-1].split()[1] if ok else None

    def opponent_move(self, move):
        self.clocks()
        self.engine.send(move)

    def end(self):
        self.engine.send("force")
        self.engine.send("ping 1")
        lines_until(self.engine, lambda l: l == "pong 1", 30)


class BookRun:
    def __init__(self, checks, tool, book):
        self.checks = checks
        self.tool = tool
        self.book = book

    def book_moves(self, board):
        """The book's moves of the board's position, as the tool lists them."""
        out = subprocess.run([self.tool, "book-moves", self.book, board.fen()], capture_output=True, text=True,
                             timeout=60)
        lines = out.stdout.splitlines()
        if out.returncode != 0 or not lines or not lines[-1].endswith(" book moves"):
            raise RuntimeError("book-moves failed: %r %r" % (out.stdout[-300:], out.stderr[-300:]))
        moves = [line.split()[0] for line in lines[:-1] if not line.startswith("info string")]
        if len(moves) != int(lines[-1].split()[0]):
            raise RuntimeError("book-moves count does not match its list: %r" % out.stdout[-300:])
        return [board.normalise(m) for m in moves]

    def check_book_answer(self, name, lines, move, board, candidates, uci):
        """The engine's move is a book move and nothing is searched. WinBoard
        announces it by exactly one thinking line with the number of candidates
        and the move; UCI by UCI lines only: the move as an info line's pv and
        "info string book move"."""
        self.checks.check(name + ": a book move", move in candidates, "%s not in %s" % (move, candidates))
        thinking = [t for t in (thinking_line(l) for l in lines) if t]
        searched = [l for l in lines if l.startswith("info") and " depth " in l]
        self.checks.check(name + ": no search", not searched, repr(searched[:2]))
        if uci:
            announced = [l for l in lines if l.startswith("info")]
            self.checks.check(name + ": announced with UCI lines", not thinking and announced[-2:] ==
                              ["info pv %s" % lines[-1].split()[1], "info string book move"], repr(lines[-6:]))
            return
        if not self.checks.check(name + ": one thinking line", len(thinking) == 1, repr(lines[-6:])):
            return
        _, _, _, nodes, texts = thinking[0]
        self.checks.check(name + ": the thinking line counts the book's candidates", nodes == len(candidates),
                          "%d for %d candidates" % (nodes, len(candidates)))
        self.checks.check(name + ": the thinking line shows the move", len(texts) == 1 and
                          san_matches(texts[0], board, move), "%r for %s" % (texts, move))

    def check_search_answer(self, name, lines, move, board, uci):
        """Outside the book: a searched move, and no book candidates claimed."""
        self.checks.check(name + ": a legal move", move is not None and board.normalise(move) is not None,
                          "%r in %s" % (move, board.fen()))
        thinking = [t for t in (thinking_line(l) for l in lines) if t]
        if uci:
            searched = any(l.startswith("info") and " depth " in l and " pv " in l for l in lines)
            book_lines = thinking
        else:
            searched = any(t[0] >= 1 and t[4] for t in thinking)
            book_lines = [t for t in thinking if not t[4]]
        self.checks.check(name + ": the engine searched", searched, repr(lines[-6:]))
        self.checks.check(name + ": no book candidates claimed", all(t[3] == 0 and not t[4] for t in book_lines),
                          repr(book_lines))
        if uci:
            self.checks.check(name + ": UCI lines only, no book move claimed",
                              not thinking and "info string book move" not in lines, repr(lines[:3]))

    def follow_book_line(self, driver, name, start, engine_first):
        """The engine plays one side of a game start, the script answers with
        the first book move each time, until the book ends."""
        moves = [] if engine_first else [self.book_moves(Board(start))[0]]
        driver.begin(start, moves)
        for step in range(ENGINE_MOVES_PER_LINE):
            step_name = "%s, engine move %d" % (name, step + 1)
            board = board_after(start, moves)
            candidates = self.book_moves(board)
            if not self.checks.check(step_name + ": the book has moves here", candidates, board.fen()):
                break
            lines, move = driver.engine_move(moves)
            if not self.checks.check(step_name + ": the engine answers", move is not None):
                break
            legal = board.normalise(move)
            self.check_book_answer(step_name, lines, legal or move, board, candidates, driver.mode == "uci")
            if legal is None:
                break
            moves.append(legal)
            replies = self.book_moves(board_after(start, moves))
            if not replies or step + 1 == ENGINE_MOVES_PER_LINE:
                break  # the engine is left with nothing to answer
            moves.append(replies[0])
            driver.opponent_move(replies[0])
        driver.end()


def check_learning(run, engine, start):
    """A game the engine loses prunes its book: the engine (White) plays a
    book move, the script answers outside the book, the engine searches its
    reply, and White resigns. The engine's book move was its last choice
    inside the book, so it goes; from the same start the engine then has one
    book move fewer."""
    checks = run.checks
    board = Board(start)
    candidates = run.book_moves(board)
    driver = WinBoardDriver(engine)
    driver.begin(start, [])
    engine.send("sd 3")
    _, first = driver.engine_move([])
    first = board.normalise(first) if first else None
    if not checks.check("winboard learning: a book move first", first in candidates, repr(first)):
        return
    board.apply(first)
    reply = next((m for m in board.legal_moves()
                  if not run.book_moves(board_after(start, [first, m]))), None)
    if not checks.check("winboard learning: a reply that leaves the book", reply is not None):
        return
    driver.opponent_move(reply)
    board.apply(reply)
    _, second = driver.engine_move([])
    checks.check("winboard learning: the engine answers out of the book", second and board.normalise(second))
    engine.send("result 0-1 {White resigns}")
    driver.end()

    driver.begin(start, [])
    lines, again = driver.engine_move([])
    left = [m for m in candidates if m != first]
    again = Board(start).normalise(again) if again else None
    checks.check("winboard learning: the lost game's book move is gone", again in left,
                 "%r after losing with %s; book moves %s" % (again, first, candidates))
    counts = [t[3] for t in (thinking_line(l) for l in lines) if t]
    checks.check("winboard learning: one candidate fewer", counts == [len(left)], repr(lines[-4:]))
    driver.end()


def run_session(program, run, mode, book_lines, records, learning_start):
    """One program run in the mode: the book is loaded, followed along the
    lines, learnt from (WinBoard) and left for a search."""
    checks = run.checks
    engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin " + mode)
    try:
        lines, ok = start_uci(engine) if mode == "uci" else start_xboard(engine)
        checks.check(mode + ": start-up", ok)
        checks.check(mode + ": the book named by BookPath is loaded whole", loaded_counts(lines) == [records],
                     "%r for %d records" % (lines, records))
        driver = UciDriver(engine) if mode == "uci" else WinBoardDriver(engine)
        for index, (start, engine_first) in enumerate(book_lines):
            run.follow_book_line(driver, "%s: game start %d" % (mode, index + 1), start, engine_first)

        if mode == "uci":
            board = Board(START_FEN)
            checks.check("uci: the standard start is outside the book", not run.book_moves(board))
            engine.send("position startpos")
            engine.send("go depth 5")
            lines, ok = lines_until(engine, lambda l: l.startswith("bestmove"), 60)
            run.check_search_answer("uci: outside the book", lines, lines[-1].split()[1] if ok else None, board, True)

            start = book_lines[0][0]
            engine.send("setoption name OwnBook value false")
            engine.send("position fen " + start)
            engine.send("go depth 4")
            lines, ok = lines_until(engine, lambda l: l.startswith("bestmove"), 60)
            run.check_search_answer("uci: OwnBook false in a book position", lines,
                                    lines[-1].split()[1] if ok else None, Board(start), True)
            checks.check("uci: OwnBook false: no book line", not any(thinking_line(l) for l in lines), repr(lines[:3]))
        else:
            check_learning(run, engine, learning_start)
            # After "new" the engine plays Black; 1. e4 leaves the book.
            for command in ("new", "post", "sd 5", "time 6000", "otim 6000", "e2e4"):
                engine.send(command)
            board = board_after(START_FEN, ["e2e4"])
            checks.check("winboard: 1. e4 is outside the book", not run.book_moves(board))
            lines, ok = lines_until(engine, lambda l: l.startswith("move "), 60)
            run.check_search_answer("winboard: outside the book", lines, lines[-1].split()[1] if ok else None,
                                    board, False)
        engine.send("quit")
        checks.check(mode + ": quit ends the program", engine.proc.wait(timeout=20) == 0)
    except EOFError as e:
        checks.check(mode + ": the program keeps running", False, str(e))
    finally:
        if engine.proc.poll() is None:
            engine.proc.kill()
    return engine


def run(program, tool, games_dir):
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="velkin-book-")
    workdir, program = private_copy(program)
    failing = None
    try:
        book = os.path.join(scratch, BOOK_NAME)
        pgns = sorted(glob.glob(os.path.join(games_dir, "*.pgn")))
        out = subprocess.run([tool, "book-build", book] + pgns, capture_output=True, text=True, timeout=120)
        checks.check("book-build succeeds", out.returncode == 0 and os.path.exists(book), out.stdout + out.stderr)
        size = os.path.getsize(book) if os.path.exists(book) else 0
        if not checks.check("the book file holds whole records", size > 0 and size % 10 == 0, "%d bytes" % size):
            return checks.finish()
        run_ = BookRun(checks, tool, book)
        starts = standard_game_starts(games_dir)
        counts = [len(run_.book_moves(Board(start))) for start in starts]
        checks.check("every game start is in the book", starts and all(counts), repr(list(zip(starts, counts))))
        # Starts with a choice of book moves where the engine moves first, so
        # that the announced count means something.
        several = [s for s, n in zip(starts, counts) if n > 1]
        if not checks.check("five game starts with several book moves", len(several) >= 5, repr(counts)):
            return checks.finish()
        plan = {"uci": [(several[0], True), (several[1], True), (starts[0], False)],
                "winboard": [(several[2], True), (several[3], False)]}

        shutil.copy2(book, os.path.join(workdir, BOOK_NAME))
        write_wb_settings(workdir, {"BookPath": BOOK_NAME})
        for mode in ("uci", "winboard"):
            failed_before = checks.failed
            engine = run_session(program, run_, mode, plan[mode], size // 10, several[4])
            if checks.failed > failed_before and failing is None:
                failing = engine
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    return checks.finish(failing)


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], sys.argv[2], sys.argv[3]))
