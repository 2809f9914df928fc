"""An independent referee for session and match tests: legal moves of standard
chess, game-end rules, and driving engines over the UCI and xboard protocols
with chess clocks. Moves are coordinate text ("e2e4", "e7e8q"; castling as the
king's two-square step)."""

import os
import queue
import subprocess
import threading
import time

FILES = "abcdefgh"
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square_name(sq):
    return FILES[sq % 8] + str(sq // 8 + 1)


def parse_square(text):
    return FILES.index(text[0]) + 8 * (int(text[1]) - 1)


def colour_of(piece):
    return "w" if piece.isupper() else "b"


class Board:
    """Squares 0..63 with a1 = 0 and h8 = 63; pieces as FEN letters."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.squares = [None] * 64
        rank = 7
        file = 0
        for c in fields[0]:
            if c == "/":
                rank -= 1
                file = 0
            elif c.isdigit():
                file += int(c)
            else:
                self.squares[rank * 8 + file] = c
                file += 1
        self.turn = fields[1] if len(fields) > 1 else "w"
        self.castling = "" if len(fields) < 3 or fields[2] == "-" else fields[2]
        self.ep = None if len(fields) < 4 or fields[3] == "-" else parse_square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1
        self.history = [self.key()]

    def copy(self):
        other = Board.__new__(Board)
        other.squares = list(self.squares)
        other.turn = self.turn
        other.castling = self.castling
        other.ep = self.ep
        other.halfmove = self.halfmove
        other.fullmove = self.fullmove
        other.history = list(self.history)
        return other

    def key(self):
        return ("".join(p or "." for p in self.squares), self.turn, self.castling, self.ep)

    def king_square(self, colour):
        king = "K" if colour == "w" else "k"
        return self.squares.index(king)

    def attacked(self, sq, by):
        f, r = sq % 8, sq // 8
        pawn_rank = r - 1 if by == "w" else r + 1
        pawn = "P" if by == "w" else "p"
        for df in (-1, 1):
            if 0 <= f + df < 8 and 0 <= pawn_rank < 8 and self.squares[pawn_rank * 8 + f + df] == pawn:
                return True
        for steps, letters in ((KNIGHT_STEPS, "N"), (KING_STEPS, "K")):
            target = letters if by == "w" else letters.lower()
            for df, dr in steps:
                if 0 <= f + df < 8 and 0 <= r + dr < 8 and self.squares[(r + dr) * 8 + f + df] == target:
                    return True
        for dirs, letters in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
            targets = letters if by == "w" else letters.lower()
            for df, dr in dirs:
                x, y = f + df, r + dr
                while 0 <= x < 8 and 0 <= y < 8:
                    p = self.squares[y * 8 + x]
                    if p:
                        if p in targets:
                            return True
                        break
                    x += df
                    y += dr
        return False

    def in_check(self):
        return self.attacked(self.king_square(self.turn), "b" if self.turn == "w" else "w")

    def pseudo_moves(self):
        moves = []
        us = self.turn
        them = "b" if us == "w" else "w"
        forward = 1 if us == "w" else -1
        for sq, p in enumerate(self.squares):
            if not p or colour_of(p) != us:
                continue
            f, r = sq % 8, sq // 8
            kind = p.upper()
            if kind == "P":
                last = 7 if us == "w" else 0
                start = 1 if us == "w" else 6

                def add_pawn(to):
                    if to // 8 == last:
                        moves.extend(square_name(sq) + square_name(to) + q for q in "qrbn")
                    else:
                        moves.append(square_name(sq) + square_name(to))

                one = sq + 8 * forward
                if 0 <= one < 64 and not self.squares[one]:
                    add_pawn(one)
                    two = one + 8 * forward
                    if r == start and not self.squares[two]:
                        moves.append(square_name(sq) + square_name(two))
                for df in (-1, 1):
                    if 0 <= f + df < 8 and 0 <= r + forward < 8:
                        to = (r + forward) * 8 + f + df
                        target = self.squares[to]
                        if (target and colour_of(target) == them) or to == self.ep:
                            add_pawn(to)
            elif kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    if 0 <= f + df < 8 and 0 <= r + dr < 8:
                        to = (r + dr) * 8 + f + df
                        target = self.squares[to]
                        if not target or colour_of(target) == them:
                            moves.append(square_name(sq) + square_name(to))
                if kind == "K":
                    moves.extend(self.castling_moves(sq))
            else:
                dirs = ROOK_DIRS if kind == "R" else BISHOP_DIRS if kind == "B" else ROOK_DIRS + BISHOP_DIRS
                for df, dr in dirs:
                    x, y = f + df, r + dr
                    while 0 <= x < 8 and 0 <= y < 8:
                        to = y * 8 + x
                        target = self.squares[to]
                        if target and colour_of(target) == us:
                            break
                        moves.append(square_name(sq) + square_name(to))
                        if target:
                            break
                        x += df
                        y += dr
        return moves

    def castling_moves(self, king_sq):
        us = self.turn
        them = "b" if us == "w" else "w"
        home = 4 if us == "w" else 60
        if king_sq != home or self.attacked(home, them):
            return []
        result = []
        rook = "R" if us == "w" else "r"
        for right, rook_sq, empty, passed in (("K", home + 3, [1, 2], [1, 2]), ("Q", home - 4, [-1, -2, -3], [-1, -2])):
            right = right if us == "w" else right.lower()
            if right not in self.castling or self.squares[rook_sq] != rook:
                continue
            if any(self.squares[home + d] for d in empty):
                continue
            if any(self.attacked(home + d, them) for d in passed):
                continue
            result.append(square_name(home) + square_name(home + passed[-1]))
        return result

    def apply(self, move):
        """Plays a move assumed pseudo-legal; returns nothing."""
        src, dst = parse_square(move[0:2]), parse_square(move[2:4])
        piece = self.squares[src]
        captured = self.squares[dst]
        us = self.turn
        kind = piece.upper()
        self.squares[dst] = piece
        self.squares[src] = None
        if kind == "P":
            if dst == self.ep and not captured:
                self.squares[dst - 8 if us == "w" else dst + 8] = None
                captured = "p"
            if len(move) > 4:
                self.squares[dst] = move[4].upper() if us == "w" else move[4].lower()
        if kind == "K" and abs(dst - src) == 2:
            rook_from, rook_to = (src + 3, src + 1) if dst > src else (src - 4, src - 1)
            self.squares[rook_to] = self.squares[rook_from]
            self.squares[rook_from] = None
        self.ep = (src + dst) // 2 if kind == "P" and abs(dst - src) == 16 else None
        for sq, rights in ((4, "KQ"), (60, "kq"), (0, "Q"), (7, "K"), (56, "q"), (63, "k")):
            if src == sq or dst == sq:
                self.castling = "".join(c for c in self.castling if c not in rights)
        self.halfmove = 0 if kind == "P" or captured else self.halfmove + 1
        if us == "b":
            self.fullmove += 1
        self.turn = "b" if us == "w" else "w"
        self.history.append(self.key())

    def legal_moves(self):
        result = []
        for move in self.pseudo_moves():
            after = self.copy()
            after.apply(move)
            if not after.attacked(after.king_square(self.turn), after.turn):
                result.append(move)
        return result

    def normalise(self, move):
        """The move in this referee's form, or None when it is not legal here.
        Accepts a castling king that takes its own rook and a missing or
        upper-case promotion letter (a queen)."""
        move = move.strip()
        if len(move) < 4:
            return None
        move = move[:4] + move[4:].lower()
        legal = self.legal_moves()
        if move in legal:
            return move
        if len(move) == 4 and move + "q" in legal:
            return None  # a promotion must name its piece
        try:
            src, dst = parse_square(move[0:2]), parse_square(move[2:4])
        except (ValueError, IndexError):
            return None
        piece = self.squares[src]
        if piece and piece.upper() == "K" and self.squares[dst] == ("R" if self.turn == "w" else "r"):
            step = square_name(src) + square_name(src + (2 if dst > src else -2))
            if step in legal:
                return step
        return None

    def play(self, move):
        legal = self.normalise(move)
        if legal is None:
            raise ValueError("illegal move %r in %s" % (move, self.fen()))
        self.apply(legal)
        return legal

    def fen(self):
        rows = []
        for rank in range(7, -1, -1):
            row, empty = "", 0
            for file in range(8):
                p = self.squares[rank * 8 + file]
                if p:
                    row += (str(empty) if empty else "") + p
                    empty = 0
                else:
                    empty += 1
            rows.append(row + (str(empty) if empty else ""))
        ep = square_name(self.ep) if self.ep is not None else "-"
        return "%s %s %s %s %d %d" % ("/".join(rows), self.turn, self.castling or "-", ep, self.halfmove, self.fullmove)

    def insufficient_material(self):
        rest = [p for p in self.squares if p and p.upper() != "K"]
        return len(rest) == 0 or (len(rest) == 1 and rest[0].upper() in "NB")

    def outcome(self):
        """None while the game goes on, else (result, reason)."""
        if not self.legal_moves():
            if self.in_check():
                return ("0-1" if self.turn == "w" else "1-0", "checkmate")
            return ("1/2-1/2", "stalemate")
        if self.halfmove >= 100:
            return ("1/2-1/2", "fifty-move rule")
        if self.history.count(self.key()) >= 3:
            return ("1/2-1/2", "threefold repetition")
        if self.insufficient_material():
            return ("1/2-1/2", "insufficient material")
        return None


def perft(board, depth):
    if depth == 0:
        return 1
    total = 0
    for move in board.legal_moves():
        after = board.copy()
        after.apply(move)
        total += perft(after, depth - 1)
    return total


def self_check():
    """The referee's own move generator against known perft counts."""
    cases = [
        (START_FEN, 3, 8902),
        ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
        ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812),
        ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264),
    ]
    for fen, depth, expected in cases:
        got = perft(Board(fen), depth)
        if got != expected:
            raise AssertionError("referee perft %s depth %d: %d, expected %d" % (fen, depth, got, expected))


class EngineProcess:
    """A program on pipes; lines arrive through a reader thread."""

    def __init__(self, command, cwd=None, name=None):
        self.name = name or os.path.basename(command[0])
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.transcript = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        self.transcript.append("> " + text)
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def read_line(self, timeout):
        try:
            line = self.lines.get(timeout=max(timeout, 0.0))
        except queue.Empty:
            return None
        if line is None:
            self.lines.put(None)
            raise EOFError("%s ended" % self.name)
        self.transcript.append("< " + line)
        return line

    def wait_for(self, predicate, timeout):
        """The first line that satisfies the predicate, or None at the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.read_line(deadline - time.monotonic())
            if line is None:
                return None
            if predicate(line):
                return line

    def close(self, quit_command="quit", timeout=10):
        try:
            self.send(quit_command)
        except (BrokenPipeError, OSError):
            pass
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


class UciPlayer:
    def __init__(self, command, cwd=None, name=None, options=()):
        self.engine = EngineProcess(command, cwd, name)
        self.engine.send("uci")
        if not self.engine.wait_for(lambda l: l == "uciok", 30):
            raise RuntimeError("%s: no uciok" % self.engine.name)
        for option in options:
            self.engine.send("setoption name %s" % option)
        self.engine.send("isready")
        if not self.engine.wait_for(lambda l: l == "readyok", 30):
            raise RuntimeError("%s: no readyok" % self.engine.name)

    def new_game(self, base_seconds, increment):
        self.moves = []
        self.engine.send("ucinewgame")

    def opponent_moved(self, move):
        self.moves.append(move)

    def think(self, clocks, increment, colour):
        position = "position startpos" + (" moves " + " ".join(self.moves) if self.moves else "")
        self.engine.send(position)
        inc_ms = int(increment * 1000)
        self.engine.send("go wtime %d btime %d winc %d binc %d" % (clocks["w"] * 1000, clocks["b"] * 1000, inc_ms,
                                                                  inc_ms))
        line = self.engine.wait_for(lambda l: l.startswith("bestmove"), clocks[colour] + 10)
        if line is None:
            return None
        move = line.split()[1]
        self.moves.append(move)
        return move

    def own_move_played(self, move):
        self.moves[-1] = move

    def game_over(self, result, reason):
        pass

    def close(self):
        return self.engine.close("quit")


class XboardPlayer:
    """An xboard-protocol engine in the usual flow: it plays the side it was
    given with "go" (or Black after "new") and answers each move it receives."""

    def __init__(self, command, cwd=None, name=None, ponder=False):
        self.engine = EngineProcess(command, cwd, name)
        self.usermove = False
        self.ponder = ponder
        self.engine.send("xboard")
        self.engine.send("protover 2")
        deadline = time.monotonic() + 30
        while True:
            line = self.engine.read_line(deadline - time.monotonic())
            if line is None:
                break  # engines of protocol 1 send no features
            if line.startswith("feature"):
                if "usermove=1" in line:
                    self.usermove = True
                    self.engine.send("accepted usermove")
                if "done=1" in line:
                    break

    def new_game(self, base_seconds, increment):
        minutes, seconds = divmod(int(base_seconds), 60)
        self.pending = None
        self.engine.send("new")
        self.engine.send("level 0 %d:%02d %g" % (minutes, seconds, increment))
        self.engine.send("post")
        self.engine.send("hard" if self.ponder else "easy")

    def opponent_moved(self, move):
        self.pending = move

    def think(self, clocks, increment, colour):
        other = "b" if colour == "w" else "w"
        self.engine.send("time %d" % int(clocks[colour] * 100))
        self.engine.send("otim %d" % int(clocks[other] * 100))
        if self.pending is not None:
            # After "new" the engine plays Black and answers White's move;
            # as White it was started with "go" and answers every move since.
            self.engine.send(("usermove " if self.usermove else "") + self.pending)
        else:
            self.engine.send("go")
        self.pending = None
        line = self.engine.wait_for(lambda l: l.startswith("move ") or l.split()[:1] == ["resign"],
                                    clocks[colour] + 10)
        if line is None:
            return None
        return "resign" if line.startswith("resign") else line.split()[1]

    def own_move_played(self, move):
        pass

    def game_over(self, result, reason):
        self.engine.send("result %s {%s}" % (result, reason))

    def close(self):
        return self.engine.close("quit")


def play_game(white, black, base_seconds, increment, max_plies=300, log=None):
    """Plays one game; answers (result, reason, moves). Every move is checked
    against the referee's legal moves and both clocks are kept here."""
    result = _play(white, black, base_seconds, increment, max_plies, log)
    for player in (white, black):
        player.game_over(result[0], result[1])
    return result


FAULTS = ("illegal move", "lost on time", "sent no move")


def is_fault(reason):
    return any(f in reason for f in FAULTS)


def _play(white, black, base_seconds, increment, max_plies, log):
    board = Board()
    players = {"w": white, "b": black}
    clocks = {"w": float(base_seconds), "b": float(base_seconds)}
    white.new_game(base_seconds, increment)
    black.new_game(base_seconds, increment)
    moves = []
    while True:
        outcome = board.outcome()
        if outcome:
            return outcome[0], outcome[1], moves
        if len(moves) >= max_plies:
            return "1/2-1/2", "adjudicated after %d plies" % max_plies, moves
        colour = board.turn
        player = players[colour]
        started = time.monotonic()
        move = player.think(clocks, increment, colour)
        used = time.monotonic() - started
        clocks[colour] -= used
        loser = "0-1" if colour == "w" else "1-0"
        if move is None:
            return loser, "%s sent no move (time forfeit)" % player.engine.name, moves
        if move == "resign":
            return loser, "%s resigns" % player.engine.name, moves
        if clocks[colour] < 0:
            return loser, "%s lost on time (%.3f s over)" % (player.engine.name, -clocks[colour]), moves
        clocks[colour] += increment
        legal = board.normalise(move)
        if legal is None:
            return loser, "%s played the illegal move %s in %s" % (player.engine.name, move, board.fen()), moves
        board.apply(legal)
        moves.append(legal)
        player.own_move_played(legal)
        players["b" if colour == "w" else "w"].opponent_moved(legal)
        if log:
            log("%3d. %s %s (%.2f s, clock %.2f)" % (len(moves), player.engine.name, legal, used, clocks[colour]))
