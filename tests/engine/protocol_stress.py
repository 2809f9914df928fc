"""Random protocol sessions against the program: thousands of UCI or WinBoard
lines from a seeded generator, with commands that overlap running searches,
pondering, option changes, long games, bad values and junk, while the output
is read as it comes. Checked throughout: the program stays up (no exit, no
sanitizer report on standard error), every "isready" gets "readyok" and every
"ping N" gets "pong N" in time, every searched "go" in UCI gets its one
"bestmove" and every move the program sends is legal in the position the
interface holds (unless that position was refused or the session made it
uncertain), and "quit" ends it with status 0.

A failure prints the seed and writes the lines sent up to it, with their
timing, to a file that --replay sends again.

Usage:
  protocol_stress.py PROGRAM [--protocol uci|winboard|both] [--seeds 1,2 | --seed-count N --first-seed S]
                     [--lines N] [--timeout-scale F] [--leave-out KIND,...] [--keep DIR]
  protocol_stress.py PROGRAM --replay FILE [--timeout-scale F]"""

import argparse
import json
import os
import queue
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess_referee import START_FEN, Board  # noqa: E402
from session_support import private_copy  # noqa: E402

SYZYGY_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared",
                                           "testdata", "syzygy"))

# Command kinds that the generator can leave out, so that a run can stay clear
# of a fault already known while its mend is on the way.
KINDS = {
    "tables-during-search": "Hash, Clear Hash and SyzygyPath (WinBoard: memory) while a search is posted or runs",
    "position-during-search": "UCI position while a search is posted or runs",
    "setboard-while-thinking": "WinBoard setboard while the engine thinks or ponders",
    "moves-while-thinking": "WinBoard moves, undo, remove, go and analyze while the engine thinks",
    "analysis-changes": "WinBoard setboard, undo and moves during analysis",
    "pondering": "WinBoard hard (pondering on) at all",
    "options-during-search": "UCI MultiPV, OwnBook, UCI_Chess960, Ponder, SyzygyProbeDepth and contempt while a "
                             "search is posted or runs",
    "interrupts-while-thinking": "WinBoard force, new and result while the engine thinks",
    "queries-during-search": "UCI eval, WinBoard evaluate, draw, time and otim while the engine thinks",
    "remove-while-pondering": "WinBoard remove while the engine ponders",
    "settings-during-search": "WinBoard sd, level, hard and easy while the engine thinks",
    "threads-during-search": "UCI Threads and WinBoard cores while a search is posted or runs",
    "commands-after-move": "WinBoard commands right after the engine's move, with no ping between",
    "ping-while-pondering": "WinBoard ping with pondering on while the engine thinks or ponders",
    "long-games": "games of more than 1000 plies",
    "nul-bytes": "NUL bytes inside lines",
    "nonfinite-clocks": "clocks of nan and inf, waited for",
    "go-before-position": "UCI go before the first position",
    "mate-limit": "go mate N, waited for",
    "searchmoves-limit": "the bestmove checked against searchmoves (with a depth, node or time limit, and with infinite)",
    "many-pieces": "legal positions with more than seven pieces of a kind",
}

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                   "ThreadSanitizer: ", "SUMMARY: UndefinedBehaviorSanitizer")

SYNC_SECONDS = 20.0    # isready and ping answers
MOVE_SECONDS = 30.0    # a search with a small limit
QUIT_SECONDS = 20.0
START_SECONDS = 60.0   # start-up reads the networks and bitbases
SHORT_GAME_PLIES = 900  # the longest game when long games are left out
GAME_RECORD_PLIES = 996  # the engine takes back only moves within its record

LEGAL_FENS = [
    START_FEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/P7/8/8/8/8/6k1/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "7k/8/8/8/8/8/8/KBN5 b - - 0 1",
    "8/8/8/8/8/3k4/3p4/3K4 w - - 0 1",
    "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 3 7",
    "3r2k1/pp3ppp/8/8/8/8/PPP2PPP/3R2K1 b - - 80 120",
]
MANY_PIECES_FENS = [
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "N1N1k3/8/N1N5/8/N1N5/8/N1N5/4K3 w - - 0 1",
    "4k3/8/8/8/QQQQQQQQ/8/8/4K3 b - - 0 1",
]
BAD_FENS = [
    "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
    "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR xyzb KQkq - 0 1",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
    "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - -5 -1",
    "4k3/8/8/8/8/8/8/4K3 w - - 99999999999 99999999999",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "//////// w - - 0 1",
    "k7/8/8/8/8/8/8/7K/8 w - - 0 1",
    "garbage",
    "",
]
JUNK_WORDS = ["hello", "xyzzy", "Isready", "GO", "Position startpos", "uci2", "setoption", "setoption name",
              "setoption name Nonexistent value 3", "setoption name Hash", "setoption name Threads value",
              "info", "bestmove e2e4", "readyok", "pong", "move e2e4", "feature done=1", "register later",
              "debug on", "bk", "hint", ".", "computer", "white", "black", "random", "otim", "time",
              "level", "sd", "cores", "variant", "protover", "rating 2000 1500", "ics -", "lift e2", "put e4",
              "hover e4", "option Foo=1", "exclude e2e4", "include all", "pause", "resume"]
JUNK_CHARS = "xyzXYZ#%&*+=~;:,. "
KNIGHT_CYCLES = [("g1f3", "g8f6", "f3g1", "f6g8"), ("b1c3", "b8c6", "c3b1", "c6b8"), ("g1h3", "g8h6", "h3g1", "h6g8"),
                 ("b1a3", "b8a6", "a3b1", "a6b8")]


class Failure(Exception):
    pass


class Ended(Exception):
    pass


class Program:
    """The program on pipes. Lines go out through a writer thread (so that a
    program that stops reading cannot block the driver) and come in through
    a reader thread; standard error goes to a file for the sanitizer check."""

    def __init__(self, program, workdir):
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        self.stderr_file = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([program], cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr_file)
        self.incoming = queue.Queue()
        self.outgoing = queue.Queue()
        self.started = time.monotonic()
        self.sent = []
        self.received = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._write, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.incoming.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        self.incoming.put(None)

    def _write(self):
        while True:
            data = self.outgoing.get()
            if data is None:
                break
            try:
                self.proc.stdin.write(data)
                self.proc.stdin.flush()
            except (BrokenPipeError, OSError, ValueError):
                break

    def send(self, text):
        self.sent.append((time.monotonic() - self.started, text))
        self.outgoing.put(text.encode("utf-8", "surrogateescape") + b"\n")

    def line(self, timeout):
        """The next line, None when none came within the timeout; Ended when
        the program closed its output."""
        try:
            line = self.incoming.get(timeout=max(timeout, 0.0))
        except queue.Empty:
            return None
        if line is None:
            self.incoming.put(None)
            raise Ended()
        self.received.append(line)
        return line

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.outgoing.put(None)
        self.stderr_file.close()

    def sanitizer_report(self):
        self.stderr_file.flush()
        try:
            with open(self.stderr_path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return ""
        return text if any(mark in text for mark in SANITIZER_MARKS) else ""


def board_from(start, moves):
    board = start.copy()
    for move in moves:
        board.apply(move)
    return board


def knight_cycle(board):
    """Four knight moves that bring the position back, legal from here, or None."""
    for cycle in KNIGHT_CYCLES:
        if board.turn == "b":
            cycle = (cycle[1], cycle[2], cycle[3], cycle[0])
        probe = board.copy()
        for move in cycle:
            if probe.normalise(move) != move:
                break
            probe.apply(move)
        else:
            return cycle
    return None


def empty_square_move(board, rng):
    """A move from an empty square: illegal in any reading."""
    empty = [sq for sq in range(64) if not board.squares[sq]]
    src = rng.choice(empty)
    dst = rng.randrange(64)
    files = "abcdefgh"
    return "%s%d%s%d" % (files[src % 8], src // 8 + 1, files[dst % 8], dst // 8 + 1)


class Stress:
    """What both protocols share: the program, the sync answers awaited, the
    random source and the choice of kinds."""

    def __init__(self, program, rng, lines, scale, leave_out):
        self.p = program
        self.rng = rng
        self.lines = lines
        self.scale = scale
        self.leave_out = set(leave_out)
        self.awaited = []          # (answer, deadline, index of the line sent)
        self.checked_moves = 0
        self.bulk_lines = 0        # the moves of long games count as one line each game

    def allowed(self, kind):
        return kind not in self.leave_out

    def chance(self, p):
        return self.rng.random() < p

    def send(self, text):
        self.p.send(text)
        self.pump(0)

    def fail(self, message):
        raise Failure(message)

    def expect(self, answer, seconds=SYNC_SECONDS):
        self.awaited.append((answer, time.monotonic() + seconds * self.scale, len(self.p.sent)))

    def pump(self, timeout):
        """Handles every line that arrives within the timeout (at least those
        already there) and checks the deadlines of the awaited answers."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.p.line(max(0.0, deadline - time.monotonic()))
            except Ended:
                code = self.p.wait_exit(5)
                self.fail("the program ended (status %r)" % code)
            if line is not None:
                if self.awaited and line == self.awaited[0][0]:
                    self.awaited.pop(0)
                else:
                    self.handle(line)
            now = time.monotonic()
            if self.awaited and now > self.awaited[0][1]:
                answer, _, index = self.awaited[0]
                self.fail('no "%s" within %.0f s for line %d (%r): the program hangs' %
                          (answer, SYNC_SECONDS * self.scale, index, self.p.sent[index - 1][1]))
            if line is None and now >= deadline:
                return

    def wait_for(self, done, seconds, what):
        deadline = time.monotonic() + seconds * self.scale
        while not done():
            if time.monotonic() > deadline:
                self.fail("%s within %.0f s" % (what, seconds * self.scale))
            self.pump(0.05)

    def wait_awaited(self):
        self.wait_for(lambda: not self.awaited, SYNC_SECONDS, "no answer to the awaited isready/ping")

    def pause(self):
        self.pump(self.rng.choice([0.0, 0.0, 0.005, 0.02, 0.05, 0.1, 0.3]))

    def junk(self):
        r = self.rng.random()
        if r < 0.4:
            self.send(self.rng.choice(JUNK_WORDS))
        elif r < 0.6:
            self.send("".join(self.rng.choice(JUNK_CHARS) for _ in range(self.rng.randrange(1, 80))))
        elif r < 0.8 and self.allowed("nul-bytes"):
            word = self.rng.choice(["hello", "junk", "xyz"])
            # What follows the NUL is junk too: whether it counts as text of its own is open.
            self.send(word + "\x00" + self.rng.choice(["junk", "", "xyzzy", "\x00"]))
            self.after_nul()
        elif r < 0.9:
            length = self.rng.choice([4095, 4096, 8191, 8192, 8193, 20000, 100000])
            self.send("".join(self.rng.choice(JUNK_CHARS) for _ in range(length)))
        else:
            self.send(self.rng.choice(["", " ", "\t", "   \t  ", "\r"]))

    def after_nul(self):
        pass

    def random_game(self, start, plies):
        board = start.copy()
        moves = []
        for _ in range(plies):
            legal = board.legal_moves()
            if not legal:
                break
            move = self.rng.choice(legal)
            board.apply(move)
            moves.append(move)
        return board, moves

    def legal_fen(self):
        if self.allowed("many-pieces") and self.chance(0.05):
            return self.rng.choice(MANY_PIECES_FENS)
        return self.rng.choice(LEGAL_FENS)

    def long_game_plies(self, played):
        """Plies to add to a game of the given length."""
        if self.allowed("long-games") and self.chance(0.5):
            return self.rng.choice([1001, 1200, 1500, 2052, 2100, 2600])
        return max(0, min(self.rng.choice([60, 150, 400, 900]), SHORT_GAME_PLIES - played))

    def check_move(self, board, move, what, searchmoves=None):
        """The move must be legal on the board (or 0000 when nothing is)."""
        self.checked_moves += 1
        legal = board.legal_moves()
        if move == "0000":
            if legal:
                self.fail("%s: 0000 where %d moves are legal in %s" % (what, len(legal), board.fen()))
            return None
        normal = board.normalise(move)
        if normal is None:
            self.fail("%s: %s is illegal in %s" % (what, move, board.fen()))
        if searchmoves and normal not in searchmoves:
            self.fail("%s: %s is outside searchmoves %s in %s" % (what, move, " ".join(searchmoves), board.fen()))
        return normal


class GoRecord:
    def __init__(self, board, line_index, text, searchmoves, finite):
        self.board = board
        self.line_index = line_index
        self.text = text
        self.searchmoves = searchmoves
        self.finite = finite


class UciStress(Stress):
    def __init__(self, *args):
        super().__init__(*args)
        self.board = Board()            # what the interface holds; None when refused or uncertain
        self.game = (Board(), [])       # the last accepted position as start and moves
        self.gos = []
        self.answered = 0
        self.synced_gos = 0
        self.positioned = False
        self.chess960 = False
        self.ponder_option = False
        self.last_best = None

    # --- the program's lines

    def handle(self, line):
        if line.startswith("bestmove"):
            self.bestmove(line)
        elif line == "readyok":
            self.fail('"readyok" without an "isready" waiting for it')

    def bestmove(self, line):
        if self.answered >= len(self.gos):
            self.fail('"%s" answers no "go"' % line)
        go = self.gos[self.answered]
        self.answered += 1
        words = line.split()
        if len(words) < 2:
            self.fail('"%s" names no move' % line)
        if go.board is None:
            return
        what = '"%s" (answer to line %d: %s)' % (line, go.line_index, go.text)
        move = self.check_move(go.board, words[1], what, go.searchmoves)
        if move and len(words) >= 4 and words[2] == "ponder":
            after = go.board.copy()
            after.apply(move)
            if after.normalise(words[3]) is None:
                self.fail("%s: the ponder move %s is illegal in %s" % (what, words[3], after.fen()))
        if go is self.gos[-1]:
            self.last_best = move

    def searching(self):
        return self.answered < len(self.gos)

    def unsynced(self):
        """A go was sent since the last stop and readyok. Its bestmove does not
        order the search's memory accesses before the next command: only
        the engine's own wait on the stop does (what ThreadSanitizer sees)."""
        return self.synced_gos < len(self.gos)

    def settle(self):
        """stop, then isready: every go sent so far has its bestmove by readyok."""
        self.send("stop")
        self.isready()
        self.wait_awaited()
        if self.searching():
            self.fail('go at line %d has no bestmove after "stop" and "readyok"' % self.gos[self.answered].line_index)
        self.synced_gos = len(self.gos)

    def isready(self):
        self.send("isready")
        self.expect("readyok")

    # --- positions

    def move_texts(self, board, moves):
        """The moves as the program reads them: castling as king-takes-rook in Chess960 mode."""
        if not self.chess960:
            return list(moves)
        texts = []
        board = board.copy()
        for move in moves:
            piece = board.squares[(int(move[1]) - 1) * 8 + "abcdefgh".index(move[0])]
            if piece and piece.upper() == "K" and move[0] == "e" and move[2] in "gc":
                move_text = move[:2] + ("h" if move[2] == "g" else "a") + move[3]
            else:
                move_text = move
            texts.append(move_text)
            board.apply(move)
        return texts

    def send_position(self):
        if not self.allowed("position-during-search") and self.unsynced():
            self.settle()
        r = self.rng.random()
        start_text, start = "startpos", Board()
        if r < 0.35 and self.game is not None and (len(self.game[1]) < SHORT_GAME_PLIES or
                                                   self.allowed("long-games")):
            start, moves = self.game
            board = board_from(start, moves)
            extra = ([self.last_best] if self.last_best and self.board is not None else [])
            if extra and board.normalise(extra[0]) != extra[0]:
                extra = []
            for move in extra:
                board.apply(move)
            board, more = self.random_game(board, self.rng.choice([0, 1, 1, 2]))
            moves = moves + extra + more
            start_text = "startpos" if start.fen() == Board().fen() else "fen " + start.fen()
        elif r < 0.7:
            if self.chance(0.4):
                start = Board(self.legal_fen())
                start_text = "fen " + start.fen()
            board, moves = self.random_game(start, self.rng.choice([0, 0, 1, 3, 8, 20, 40]))
        elif r < 0.8:
            cycle = knight_cycle(start)
            plies = min(self.long_game_plies(0), 1600)
            moves = [cycle[i % 4] for i in range(plies)]
            board = board_from(start, moves)
        else:
            self.bad_position()
            return
        texts = self.move_texts(start, moves)
        line = "position " + start_text + (" moves " + " ".join(texts) if moves else "")
        if self.chance(0.1):
            line = line.replace(" ", "  ")
        self.send(line)
        self.positioned = True
        self.board = board
        self.game = (start, moves)
        self.last_best = None

    def bad_position(self):
        r = self.rng.random()
        if r < 0.5:
            line = "position fen " + self.rng.choice(BAD_FENS)
        elif r < 0.8:
            board, moves = self.random_game(Board(), self.rng.randrange(0, 6))
            bad = self.rng.choice([empty_square_move(board, self.rng), "e2e5", "xyz", "a9a1", "0000", "e7e8x"])
            moves.insert(self.rng.randrange(len(moves) + 1), bad)
            line = "position startpos moves " + " ".join(moves)
        else:
            line = self.rng.choice(["position", "position fen", "position startpos moves e2e4 e2e4",
                                    "position moves e2e4", "position fen moves e2e4", "position startpos junk"])
        self.send(line)
        self.positioned = True
        self.board = None
        self.game = None
        self.last_best = None

    # --- searches

    def go(self):
        if not self.positioned and not self.allowed("go-before-position"):
            self.send_position()
        board = self.board
        r = self.rng.random()
        finite = True
        searchmoves = None
        ponder = False
        if r < 0.18:
            text = "go depth %d" % self.rng.randrange(1, 8)
        elif r < 0.26:
            text = "go nodes %d" % self.rng.choice([1, 100, 5000, 50000, 200000])
        elif r < 0.36:
            text = "go movetime %d" % self.rng.choice([1, 10, 50, 100, 300])
        elif r < 0.5:
            text = self.clock_text()
        elif r < 0.56:
            text = "go " + self.rng.choice(["wtime 1 btime 1", "wtime 0 btime 0", "wtime -100 btime -100",
                                            "wtime 5 btime 5 winc 0 binc 0", "wtime 100 btime 100 movestogo 0",
                                            "wtime 100 btime 100 movestogo -3", "wtime abc btime abc",
                                            "wtime btime", "depth 0", "movetime 0", "movetime -5"])
        elif r < 0.6:
            value = self.rng.choice(["nan", "inf", "-inf", "NaN", "infinity"])
            text = "go wtime %s btime %s" % (value, value)
            finite = self.allowed("nonfinite-clocks")
        elif r < 0.72:
            text = "go infinite"
            finite = False
            if board is not None and self.chance(0.4):
                searchmoves = self.add_searchmoves(board)
                text += searchmoves[0]
                searchmoves = searchmoves[1]
        elif r < 0.8:
            text = "go ponder " + self.clock_text()[3:]
            finite = False
            ponder = True
        elif r < 0.85:
            text = "go mate %d" % self.rng.randrange(1, 4)
            finite = self.allowed("mate-limit")
        elif r < 0.92:
            limit = self.rng.choice(["depth 5", "movetime 200", "nodes 20000", "wtime 2000 btime 2000"])
            text = "go " + limit
            if board is not None:
                searchmoves = self.add_searchmoves(board)
                text += searchmoves[0]
                searchmoves = searchmoves[1]
        elif r < 0.96:
            text = "go " + self.rng.choice(["", "foo", "depth", "nodes 0", "depth 999999", "wtime 1e30 btime 1e30"])
            finite = False
        else:
            text = "go depth 3 searchmoves e2e5 zz99 0000"
        self.send(text)
        record = GoRecord(None if board is None else board.copy(), len(self.p.sent), text, searchmoves, finite)
        record.ponder = ponder
        self.gos.append(record)
        if self.chance(0.25):
            self.burst()
        elif finite and self.chance(0.6):
            self.await_answer(record)

    def burst(self):
        """Commands right behind a go, before the engine thread can have taken it."""
        for _ in range(self.rng.randrange(1, 4)):
            r = self.rng.random()
            if r < 0.35 and self.allowed("tables-during-search"):
                self.send(self.rng.choice(["setoption name Hash value %d" % self.rng.choice([4, 16, 32]),
                                           "setoption name Clear Hash",
                                           "setoption name SyzygyPath value " + SYZYGY_DIR]))
            elif r < 0.5 and self.allowed("position-during-search"):
                self.send_position()
            elif r < 0.6 and self.allowed("threads-during-search"):
                self.send("setoption name Threads value %d" % self.rng.randrange(1, 5))
            elif r < 0.7 and self.allowed("options-during-search"):
                self.send("setoption name MultiPV value %d" % self.rng.randrange(1, 4))
            elif r < 0.8:
                self.isready()
            elif r < 0.9:
                self.send("stop")
            else:
                self.ponderhit()

    def add_searchmoves(self, board):
        """The searchmoves text for a go line, and the moves the answer is checked against."""
        legal = board.legal_moves()
        if not legal:
            return "", None
        moves = self.rng.sample(legal, min(len(legal), self.rng.randrange(1, 4)))
        text = " searchmoves " + " ".join(self.move_texts(board, [m])[0] for m in moves)
        return text, moves if self.allowed("searchmoves-limit") else None

    def clock_text(self):
        w, b = self.rng.choice([50, 300, 1000, 3000, 8000]), self.rng.choice([50, 300, 1000, 3000, 8000])
        text = "go wtime %d btime %d" % (w, b)
        if self.chance(0.5):
            text += " winc %d binc %d" % (self.rng.choice([0, 10, 100]), self.rng.choice([0, 10, 100]))
        if self.chance(0.3):
            text += " movestogo %d" % self.rng.randrange(1, 40)
        return text

    def await_answer(self, record):
        index = self.gos.index(record)
        self.wait_for(lambda: self.answered > index, MOVE_SECONDS,
                      'no bestmove for line %d (%s)' % (record.line_index, record.text))

    def ponderhit(self):
        self.send("ponderhit")
        if self.searching() and getattr(self.gos[-1], "ponder", False):
            self.gos[-1].ponder = False
            if self.chance(0.5):
                self.await_answer(self.gos[-1])

    # --- options

    def setoption(self):
        r = self.rng.random()
        if r < 0.3:
            if not self.allowed("tables-during-search") and self.unsynced():
                self.settle()
            choice = self.rng.random()
            if choice < 0.45:
                value = self.rng.choice(["4", "8", "16", "32", "64", "128", "0", "1", "3", "-1", "-99999",
                                         "abc", "", "1e12", "16abc", " 16"])
                self.send("setoption name Hash value " + value)
            elif choice < 0.7:
                self.send("setoption name Clear Hash")
            else:
                path = self.rng.choice([SYZYGY_DIR, SYZYGY_DIR, "/nonexistent", "", "<empty>",
                                        SYZYGY_DIR + ";/tmp", "/tmp/go depth 3"])
                self.send("setoption name SyzygyPath value " + path)
        elif r < 0.5:
            if not self.allowed("threads-during-search") and self.unsynced():
                self.settle()
            self.send_threads()
        else:
            if not self.allowed("options-during-search") and self.unsynced():
                self.settle()
            self.other_option(r)

    def send_threads(self):
        self.send("setoption name Threads value " + self.rng.choice(["1", "1", "2", "3", "4", "4", "0", "-3", "abc",
                                                                   ""]))

    def other_option(self, r):
        if r < 0.62:
            self.send("setoption name MultiPV value " + self.rng.choice(["1", "2", "3", "5", "50", "0", "-1", "x"]))
        elif r < 0.72:
            value = self.rng.choice(["true", "false", "false", "maybe", ""])
            self.send("setoption name OwnBook value " + value)
        elif r < 0.8:
            value = self.rng.choice(["true", "false", "false", "1", ""])
            self.send("setoption name UCI_Chess960 value " + value)
            if value in ("true", "false"):
                self.chess960 = value == "true"
        elif r < 0.9:
            value = self.rng.choice(["true", "false", "yes"])
            self.send("setoption name Ponder value " + value)
        else:
            name = self.rng.choice(["SyzygyProbeDepth", "ContemptMid", "ContemptEnd"])
            self.send("setoption name %s value %s" % (name, self.rng.choice(["1", "4", "16", "-50", "50", "999",
                                                                          "-999", "x"])))

    # --- the session

    def after_nul(self):
        if self.chance(0.5):
            self.isready()

    def start(self):
        self.p.send("uci")
        self.wait_for(lambda: "uciok" in self.p.received, START_SECONDS, 'no "uciok"')
        self.isready()

    def step(self):
        r = self.rng.random()
        if r < 0.16:
            self.send_position()
        elif r < 0.34:
            self.go()
        elif r < 0.42:
            self.send("stop")
        elif r < 0.52:
            self.isready()
        elif r < 0.55:
            self.ponderhit()
        elif r < 0.66:
            self.setoption()
        elif r < 0.68:
            # A new game may or may not reset the position: the interface states it again.
            self.send("ucinewgame")
            self.board = None
            self.game = None
        elif r < 0.69:
            if not self.allowed("queries-during-search") and self.unsynced():
                self.settle()
            self.send("eval")
        elif r < 0.75:
            self.junk()
        elif r < 0.8:
            self.settle()
        else:
            self.pause()

    def finish(self):
        if self.chance(0.7):
            self.settle()
        self.wait_awaited()
        self.p.send("quit")


class WinBoardStress(Stress):
    """The interface's game: start position and moves since "new" or
    "setboard"; the board is None when the session made it uncertain. A
    move may come only while the engine thinks (or while the session is
    unsettled after an overlapping command)."""

    def __init__(self, *args):
        super().__init__(*args)
        self.start_board = Board()
        self.moves = []
        self.board = Board()
        self.side = "b"
        self.analyzing = False
        self.hard = False
        self.thinking = False
        self.unsettled = False
        self.ping_number = 0
        self.stale = None               # the board of a search that a setboard overtook
        self.legal_sent = {}            # recent moves sent while the game was certain and the engine idle
        self.moved_unsynced = False     # the engine moved and no pong came since
        self.maybe_thinking = False     # a go or a move was sent while the game was uncertain

    def handle(self, line):
        words = line.split()
        if words[:1] == ["move"] and len(words) >= 2 and self.stale is not None:
            self.stale_move(words[1])
        elif words[:1] == ["move"] and len(words) >= 2:
            self.engine_move(words[1])
        elif words[:1] == ["resign"]:
            # The engine makes the move it chose on its own board before it
            # decides to resign, and does not send it: its game is one ply
            # past ours and the game is over. An interface ends the game
            # here (force, result, new or setboard) and sends no move for
            # the engine's side, so the game is uncertain until it does.
            self.uncertain()
        elif line.startswith("pong"):
            self.fail('"%s" while %s was awaited' % (line, self.awaited[0][0] if self.awaited else "none"))
        elif line.startswith("Illegal move") and words[-1] in self.legal_sent and not self.unsettled:
            self.fail('"%s": the move is legal in the game the interface holds' % line)

    def engine_move(self, move):
        self.moved_unsynced = True
        if self.unsettled or self.board is None:
            self.thinking = False
            return
        if not self.thinking:
            self.fail("move %s when no move was asked for, in %s" % (move, self.board.fen()))
        self.thinking = False
        self.moved_unsynced = True
        normal = self.check_move(self.board, move, "move %s" % move)
        if normal:
            self.board.apply(normal)
            self.moves.append(normal)

    def stale_move(self, move):
        """A move that the search overtaken by a setboard may still send: legal
        on the board it searched, and not part of the new game."""
        if self.stale is not True:
            self.check_move(self.stale, move, "move %s (the search before the setboard)" % move)
        self.stale = True

    def setboard_while_busy(self):
        """setboard while the engine thinks or ponders: the new game holds
        whatever the old search does; after the next pong it is exact."""
        if self.board is None or self.chance(0.2):
            self.send("setboard " + self.rng.choice(BAD_FENS))
            self.uncertain()
            return
        self.stale = self.board.copy() if self.thinking else True
        self.thinking = False
        self.setboard()
        if self.pondering_risk_blocked():
            self.settle()
        else:
            self.ping()
            self.wait_awaited()
        self.stale = None
        if self.chance(0.5):
            # The engine's own move shows which board it holds now.
            self.go()
            if self.thinking:
                self.await_move()

    def note_legal(self, move):
        if self.thinking or self.unsettled:
            self.legal_sent.pop(move, None)
            return
        self.legal_sent[move] = True
        if len(self.legal_sent) > 20:
            self.legal_sent.pop(next(iter(self.legal_sent)))

    def set_game(self, start, side):
        self.start_board = start
        self.moves = []
        self.board = start.copy()
        self.side = side

    def uncertain(self):
        self.board = None
        self.unsettled = True
        self.thinking = False

    def ping(self):
        self.moved_unsynced = False
        self.ping_number += 1
        self.send("ping %d" % self.ping_number)
        self.expect("pong %d" % self.ping_number)

    def pondering_risk(self):
        return self.hard and self.side is not None and not self.analyzing

    def quiet_interrupt(self):
        """With interrupts-while-thinking left out, a ping ends the search
        (and orders it before what follows) before force, new or result."""
        if not self.allowed("interrupts-while-thinking") and not self.pondering_risk_blocked():
            self.ping()
            self.wait_awaited()

    def settle(self):
        """force, then ping: no move can come after the pong."""
        self.quiet_interrupt()
        self.send("force")
        self.side = None
        self.analyzing = False
        self.ping()
        self.wait_awaited()
        self.thinking = False
        self.unsettled = False
        self.maybe_thinking = False

    def engine_to_move(self):
        return self.board is not None and self.side == self.board.turn and not self.analyzing

    def start_thinking(self):
        if self.board is not None and not self.board.legal_moves():
            return
        self.thinking = True
        if self.chance(0.35):
            self.step_thinking()
        elif self.chance(0.7):
            self.await_move()

    def await_move(self):
        self.wait_for(lambda: not self.thinking, MOVE_SECONDS,
                      "no move for the position %s" % (self.board.fen() if self.board else "?"))

    def send(self, text):
        """With commands-after-move left out, a ping comes between the
        engine's move and the next command: the move's pipe round trip does
        not order the engine thread's report before that command (what
        ThreadSanitizer sees), the ping's wait does."""
        if (self.moved_unsynced and not self.allowed("commands-after-move") and not text.startswith("ping") and
                not self.pondering_risk_blocked()):
            self.ping()
            self.wait_awaited()
        super().send(text)

    def clocks(self):
        value = self.rng.choice([20, 100, 300, 1000, 3000])
        if self.chance(0.1):
            value = self.rng.choice(["0", "-100", "1", "abc"] +
                                    (["nan", "inf"] if self.allowed("nonfinite-clocks") else []))
        self.send("time %s" % value)
        self.send("otim %s" % self.rng.choice([20, 100, 300, 1000, 3000]))

    # --- commands

    def user_move(self):
        if self.board is None:
            move = self.rng.choice(["e2e4", "e7e5", "g1f3", "a7a6"])
        elif not self.board.legal_moves() or self.chance(0.1):
            move = self.rng.choice([empty_square_move(self.board, self.rng), "e2e9", "z1z2", "e1e1"])
        else:
            move = None
        if move:
            self.legal_sent.pop(move, None)
            self.send(move)
            self.maybe_thinking = self.maybe_thinking or self.board is None
            return
        legal = self.board.legal_moves()
        move = self.rng.choice(legal)
        if self.side is not None and not self.analyzing:
            self.clocks()
        self.note_legal(move)
        self.send(move)
        self.board.apply(move)
        self.moves.append(move)
        if self.engine_to_move():
            self.start_thinking()

    def long_game(self):
        cycle = knight_cycle(self.board)
        if cycle is None:
            return
        plies = self.long_game_plies(len(self.moves))
        if not self.analyzing and self.side is not None:
            self.send("force")
            self.side = None
        for i in range(plies):
            if i >= plies - 4:
                self.note_legal(cycle[i % 4])
            self.send(cycle[i % 4])
            self.board.apply(cycle[i % 4])
            self.moves.append(cycle[i % 4])
            if i % 200 == 0:
                self.pump(0)
        self.bulk_lines += plies - 1
        if self.chance(0.5):
            for _ in range(self.rng.randrange(1, 4)):
                self.take_back(self.rng.choice([1, 2]))
        if self.chance(0.6):
            self.go()

    def take_back(self, plies):
        self.send("undo" if plies == 1 else "remove")
        if self.board is None:
            return
        if len(self.moves) < plies:
            self.board = None
            return
        if len(self.moves) > GAME_RECORD_PLIES - 8:
            # Past the plies the engine records it refuses the take-back
            # (which plies it still holds depends on the start's ply).
            self.uncertain()
            return
        del self.moves[len(self.moves) - plies:]
        self.board = board_from(self.start_board, self.moves)

    def setboard(self):
        if self.chance(0.2):
            self.send("setboard " + self.rng.choice(BAD_FENS))
            self.board = None
            return
        start = Board(self.legal_fen())
        if self.chance(0.5):
            start, _ = self.random_game(start, self.rng.randrange(0, 10))
            start = Board(start.fen())
        self.send("setboard " + start.fen())
        self.set_game(start, self.side)

    def go(self):
        self.clocks()
        self.send("go")
        self.analyzing = False
        if self.board is None:
            self.side = None
            self.unsettled = True
            self.maybe_thinking = True
            return
        self.side = self.board.turn
        self.start_thinking()

    def option_line(self):
        r = self.rng.random()
        if r < 0.2:
            self.send(self.rng.choice(["hard", "easy", "easy"] if self.allowed("pondering") else ["easy"]))
            self.hard = self.p.sent[-1][1] == "hard"
        elif r < 0.35:
            self.send(self.rng.choice(["post", "nopost"]))
        elif r < 0.5:
            self.send("sd %s" % self.rng.choice(["1", "2", "4", "6", "0", "-1", "x", ""]))
        elif r < 0.65:
            self.send("level %s" % self.rng.choice(["40 5 0", "0 1 0", "0 0:30 1", "0 2 0.5", "40 0:10 0",
                                                    "0 0 0", "-1 -1 -1", "x y z", "", "0 2:xx 1"]))
        elif r < 0.75:
            if self.pondering_risk() and not self.allowed("threads-during-search"):
                self.settle()
            self.send("cores %s" % self.rng.choice(["1", "2", "3", "4", "0", "-1", "abc", ""]))
        elif r < 0.82:
            self.send("memory %s" % self.rng.choice(["16", "64", "0", "-5", "abc"]))
        elif r < 0.88:
            self.send("st %s" % self.rng.choice(["1", "0", "-1", "abc"]))
        elif r < 0.94:
            self.clocks()
        else:
            self.send(self.rng.choice(["evaluate", "draw", "random", "computer", "variant normal"]))

    def result(self):
        self.quiet_interrupt()
        self.send("result %s" % self.rng.choice(["1-0 {White mates}", "0-1 {Black resigns}", "1/2-1/2 {Draw}",
                                                 "*", "junk"]))
        self.ping()
        self.wait_awaited()
        self.thinking = False

    def new(self):
        self.quiet_interrupt()
        self.send("new")
        self.ping()
        self.wait_awaited()
        self.thinking = False
        self.unsettled = False
        self.analyzing = False
        self.set_game(Board(), "b")

    # --- the session

    def after_nul(self):
        if self.chance(0.5) and not self.pondering_risk_blocked():
            self.ping()

    def pondering_risk_blocked(self):
        return self.pondering_risk() and not self.allowed("ping-while-pondering")

    def start(self):
        self.p.send("xboard")
        self.p.send("protover 2")
        self.wait_for(lambda: "feature done=1" in self.p.received, START_SECONDS, 'no "feature done=1"')
        self.send("accepted done")
        self.send("post" if self.chance(0.5) else "nopost")
        self.send("sd %d" % self.rng.randrange(2, 7))
        self.send("level 0 0:20 0.1")

    def step(self):
        if self.thinking:
            self.step_thinking()
        elif self.unsettled or self.board is None:
            self.step_uncertain()
        elif self.analyzing:
            self.step_analyzing()
        else:
            self.step_idle()

    def overlap(self):
        """A command that changes the game while the engine works on it."""
        r = self.rng.random()
        if r < 0.3 and self.allowed("setboard-while-thinking"):
            self.setboard_while_busy()
            return True
        elif r < 0.8 and self.allowed("moves-while-thinking"):
            choice = self.rng.random()
            if choice < 0.4:
                self.user_move()
            elif choice < 0.6:
                self.take_back(self.rng.choice([1, 2]))
            elif choice < 0.8:
                self.send("go")
            else:
                self.send("analyze")
        else:
            return False
        self.uncertain()
        return True

    def step_thinking(self):
        r = self.rng.random()
        if r < 0.2:
            self.await_move()
        elif r < 0.28:
            self.send("?")
            self.await_move()
        elif r < 0.38:
            if not self.pondering_risk_blocked():
                self.ping()
        elif r < 0.45:
            self.settle()
        elif r < 0.49:
            self.result()
        elif r < 0.53:
            self.new()
        elif r < 0.7:
            if not self.overlap():
                self.pause()
        elif r < 0.8:
            queries = ["evaluate", "draw", "time 500", "otim 500"] if self.allowed("queries-during-search") else []
            settings = ["easy", "hard" if self.allowed("pondering") else "easy"]
            self.send(self.rng.choice(["post", "nopost"] + queries +
                                      (settings if self.allowed("settings-during-search") else [])))
            if self.p.sent[-1][1] in ("hard", "easy"):
                self.hard = self.p.sent[-1][1] == "hard"
        elif r < 0.85:
            if self.allowed("settings-during-search"):
                self.send(self.rng.choice(["sd 3", "level 0 1 0"]))
            if self.allowed("threads-during-search") and self.chance(0.5):
                self.send(self.rng.choice(["cores 2", "cores 1", "cores 3"]))
            if self.allowed("tables-during-search") and self.chance(0.3):
                self.send("memory 16")
        elif r < 0.9:
            self.junk()
        else:
            self.pause()

    def step_uncertain(self):
        r = self.rng.random()
        # With an uncertain game the engine may be thinking after a go or a move.
        if r < 0.5 or (self.maybe_thinking and not self.allowed("moves-while-thinking")):
            self.settle()
            if self.chance(0.5):
                self.new()
            else:
                self.setboard()
        elif r < 0.6:
            self.user_move()
        elif r < 0.7:
            self.go()
        elif r < 0.8:
            self.option_line()
        else:
            self.pause()

    def step_analyzing(self):
        r = self.rng.random()
        if r < 0.3:
            if self.allowed("analysis-changes"):
                self.user_move()
        elif r < 0.4 and self.allowed("analysis-changes"):
            self.take_back(1)
        elif r < 0.5 and self.allowed("analysis-changes"):
            self.setboard()
        elif r < 0.6:
            self.send("exit")
            self.analyzing = False
            self.side = None
        elif r < 0.65:
            self.settle()
        elif r < 0.7:
            self.new()
        elif r < 0.8:
            self.ping()
        elif r < 0.85:
            self.send(".")
        else:
            self.pause()

    def step_idle(self):
        """The engine is not thinking; with pondering on it may ponder."""
        pondering = self.pondering_risk()
        r = self.rng.random()
        if r < 0.3:
            self.user_move()
        elif r < 0.38:
            self.go()
        elif r < 0.43:
            self.send("force")
            self.side = None
        elif r < 0.47:
            if pondering and not self.allowed("remove-while-pondering"):
                self.settle()
            self.take_back(self.rng.choice([1, 2, 2]))
        elif r < 0.52:
            if not pondering:
                self.setboard()
            elif self.allowed("setboard-while-thinking"):
                self.setboard_while_busy()
            else:
                self.settle()
                self.setboard()
        elif r < 0.55:
            self.long_game()
        elif r < 0.58:
            self.send("analyze")
            self.analyzing = True
            self.side = None
        elif r < 0.61:
            self.new()
        elif r < 0.7:
            if not (pondering and not self.allowed("ping-while-pondering")):
                self.ping()
        elif r < 0.82:
            self.option_line()
        elif r < 0.85:
            self.result()
        elif r < 0.9:
            self.junk()
        elif r < 0.93:
            self.send("usermove %s" % self.rng.choice(["e2e4", "e7e5"]))
            self.uncertain()
        else:
            self.pause()

    def finish(self):
        if self.chance(0.7):
            self.settle()
        self.wait_awaited()
        self.p.send("quit")


def write_prefix(path, program, protocol, seed):
    with open(path, "w") as f:
        f.write("# protocol %s seed %d: seconds since start, then the line as JSON\n" % (protocol, seed))
        for at, text in program.sent:
            f.write("%.3f\t%s\n" % (at, json.dumps(text)))


def run_session(binary, protocol, seed, args):
    rng = random.Random("%s-%d" % (protocol, seed))
    workdir, program_path = private_copy(binary)
    program = Program(program_path, workdir)
    cls = UciStress if protocol == "uci" else WinBoardStress
    stress = cls(program, rng, args.lines, args.timeout_scale, args.leave_out)
    started = time.monotonic()
    failure = None
    try:
        try:
            stress.start()
            while len(program.sent) - stress.bulk_lines < args.lines:
                stress.step()
            stress.finish()
        except Failure as e:
            failure = str(e)
        except Ended:
            failure = "the program ended (status %r)" % program.wait_exit(5)
        if failure is None:
            code = program.wait_exit(QUIT_SECONDS * args.timeout_scale)
            if code is None:
                failure = '"quit" did not end the program within %.0f s' % (QUIT_SECONDS * args.timeout_scale)
            elif code != 0:
                failure = '"quit" ended the program with status %d' % code
        report = ""
        if program.proc.poll() is None:
            program.proc.kill()
        program.wait_exit(10)
        report = program.sanitizer_report()
        if report and failure is None:
            failure = "sanitizer report on standard error"
    finally:
        program.kill()
    seconds = time.monotonic() - started
    if failure is None:
        print("PASS %s seed %d: %d lines, %d moves checked, %.1f s" %
              (protocol, seed, len(program.sent), stress.checked_moves, seconds))
        shutil.rmtree(workdir, ignore_errors=True)
        return True
    keep = args.keep or tempfile.gettempdir()
    os.makedirs(keep, exist_ok=True)
    prefix = os.path.join(keep, "velkin-stress-%s-%d.txt" % (protocol, seed))
    write_prefix(prefix, program, protocol, seed)
    print("FAIL %s seed %d after %d lines (%.1f s): %s" % (protocol, seed, len(program.sent), seconds, failure))
    print("  reproduce: %s %s --protocol %s --seeds %d --lines %d%s" %
          (os.path.basename(__file__), binary, protocol, seed, args.lines,
           " --leave-out " + ",".join(sorted(args.leave_out)) if args.leave_out else ""))
    print("  the lines sent, with their timing (replay with --replay): %s" % prefix)
    print("  last lines sent:")
    for _, text in program.sent[-25:]:
        print("    > %s" % (json.dumps(text) if len(text) < 300 else json.dumps(text[:300]) + "..."))
    print("  last lines received:")
    for text in program.received[-15:]:
        print("    < %s" % text[:300])
    if report:
        print("  sanitizer report (first 60 lines):")
        start = min(i for i in (report.find(m) for m in SANITIZER_MARKS) if i >= 0)
        for text in report[max(0, report.rfind("\n", 0, start)):].splitlines()[:60]:
            print("    " + text)
    shutil.rmtree(workdir, ignore_errors=True)
    sys.stdout.flush()
    return False


def replay(binary, path, scale):
    """Sends the recorded lines with their timing; reports how the program ended."""
    entries = []
    with open(path) as f:
        for row in f:
            if row.startswith("#") or not row.strip():
                continue
            at, text = row.rstrip("\n").split("\t", 1)
            entries.append((float(at), json.loads(text)))
    workdir, program_path = private_copy(binary)
    program = Program(program_path, workdir)
    try:
        for at, text in entries:
            delay = at - (time.monotonic() - program.started)
            if delay > 0:
                time.sleep(delay)
            program.send(text)
        program.send("quit")
        code = program.wait_exit(QUIT_SECONDS * scale)
        if code is None:
            program.proc.kill()
        program.wait_exit(10)
        report = program.sanitizer_report()
        try:
            while program.line(1.0) is not None:
                pass
        except Ended:
            pass
    finally:
        program.kill()
    for line in program.received[-20:]:
        print("< " + line)
    print("status %r" % (code,))
    if report:
        print(report)
    shutil.rmtree(workdir, ignore_errors=True)
    return 0 if code == 0 and not report else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--protocol", choices=["uci", "winboard", "both"], default="both")
    parser.add_argument("--seeds", help="comma-separated seeds")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--seed-count", type=int, default=2)
    parser.add_argument("--lines", type=int, default=2000, help="lines sent per session")
    parser.add_argument("--timeout-scale", type=float, default=1.0, help="multiplies every timeout (sanitizer builds)")
    parser.add_argument("--leave-out", default="", help="command kinds to leave out: " + ", ".join(KINDS))
    parser.add_argument("--keep", help="directory for the failing sessions' lines")
    parser.add_argument("--replay", help="send the lines of a failing session again")
    args = parser.parse_args()
    args.leave_out = [k for k in args.leave_out.replace(" ", "").split(",") if k]
    unknown = [k for k in args.leave_out if k not in KINDS]
    if unknown:
        parser.error("unknown kinds: %s (known: %s)" % (", ".join(unknown), ", ".join(KINDS)))
    program = os.path.abspath(args.program)
    if args.replay:
        return replay(program, args.replay, args.timeout_scale)
    seeds = ([int(s) for s in args.seeds.split(",")] if args.seeds else
             list(range(args.first_seed, args.first_seed + args.seed_count)))
    protocols = ["uci", "winboard"] if args.protocol == "both" else [args.protocol]
    failed = 0
    for seed in seeds:
        for protocol in protocols:
            if not run_session(program, protocol, seed, args):
                failed += 1
    total = len(seeds) * len(protocols)
    print("%d sessions passed, %d failed" % (total - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
