"""Scripted sessions of engine control under overlapping commands: options,
positions and boards changed while a search runs or was just posted, ping
while thinking and pondering, helper threads started when the thread count
changes, and the limits of "go" (searchmoves with every kind of go, go mate).

Usage: engine_control_session.py PROGRAM"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import (Board, Checks, EngineProcess, board_after, lines_until, private_copy,  # noqa: E402
                             quiet_for, start_uci, start_xboard, write_wb_settings, UciSessionBase)

# Neither position is in the test book, so every "go" searches.
MIDDLEGAME_FEN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
CASTLING_FEN = "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 1"
PAWN_ENDING_FEN = "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1"
MATE_IN_TWO_FEN = "r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w - - 0 1"
OPTION_RACES = 12


def is_bestmove(line):
    return line.startswith("bestmove")


def is_move(line):
    return line.startswith("move ")


def os_threads(engine):
    """The number of the program's threads, or None where /proc does not tell."""
    try:
        return len(os.listdir("/proc/%d/task" % engine.proc.pid))
    except OSError:
        return None


def mates_in_two(fen, move):
    """Whether the move forces mate on the next move against every reply."""
    board = Board(fen)
    first = board.normalise(move)
    if first is None:
        return False
    board.apply(first)
    replies = board.legal_moves()
    for reply in replies:
        after = board.copy()
        after.apply(reply)
        if not any(mates(after, m) for m in after.legal_moves()):
            return False
    return bool(replies) or board.in_check()


def mates(board, move):
    after = board.copy()
    after.apply(move)
    return after.in_check() and not after.legal_moves()


def bestmove_word(line):
    words = line.split()
    return words[1] if len(words) > 1 else ""


class UciSession(UciSessionBase):

    def bestmove(self, name, timeout=60):
        lines, ok = lines_until(self.engine, is_bestmove, timeout)
        self.checks.check(name + ": bestmove arrives without stop", ok, "none within %d s" % timeout)
        return lines


def options_during_searches(s, checks):
    """Each option arrives right after "go infinite", before the engine thread
    may have taken the request, and each search still gets one answer."""
    options = ["Hash value 16", "Hash value 32", "Clear Hash", "SyzygyPath value /nonexistent/tables",
               "MultiPV value 2", "Threads value 3", "MultiPV value 1", "Threads value 1"]
    board = Board()
    s.send("position startpos")
    for i in range(OPTION_RACES):
        s.send("go infinite")
        if i % 2:
            time.sleep(0.05)
        s.send("setoption name " + options[i % len(options)])
        s.send("stop")
    lines = s.sync("option changes during searches: the program answers isready")
    answers = [l for l in lines if is_bestmove(l)]
    checks.check("option changes during searches: one bestmove for each go", len(answers) == OPTION_RACES,
                 "%d bestmove lines for %d searches" % (len(answers), OPTION_RACES))
    checks.check("option changes during searches: every bestmove legal",
                 all(board.normalise(bestmove_word(l)) for l in answers), repr(answers))


def position_during_a_search(s, checks):
    """"position" ends a running search (it answers for its own position) before
    the new position replaces the old one and its castling record."""
    s.send("position startpos moves e2e4")
    s.send("go infinite")
    time.sleep(0.2)
    s.send("position fen " + CASTLING_FEN)
    lines = s.sync("position during a search: isready answered")
    answers = [l for l in lines if is_bestmove(l)]
    old = board_after(None, ["e2e4"])
    checks.check("position during a search: the search answers before readyok",
                 len(answers) == 1 and old.normalise(bestmove_word(answers[0])) is not None, repr(lines[-3:]))
    s.send("go depth 5")
    lines = s.bestmove("go after that position")
    checks.check("go after that position: a move of the new position",
                 bool(lines) and Board(CASTLING_FEN).normalise(bestmove_word(lines[-1])) is not None, repr(lines[-1:]))


def threads_start_with_the_option(s, checks):
    """Helpers exist once "readyok" answers the option, before any search."""
    base = os_threads(s.engine)
    if base is None:
        return
    # Helpers stopped right after others started, several times over: those
    # that stay must still search.
    for count in (5, 2, 1, 6, 3, 7, 2):
        s.send("setoption name Threads value %d" % count)
        s.sync("Threads %d: readyok" % count)
        now = os_threads(s.engine)
        checks.check("Threads %d: the helpers run before the next search" % count,
                     now == base + count - 1, "%r threads, %r with one search thread" % (now, base))
    s.send("position startpos")
    s.send("go depth 8")
    lines = s.bestmove("go with the two threads that stayed")
    checks.check("go with the two threads that stayed: a legal move",
                 bool(lines) and Board().normalise(bestmove_word(lines[-1])) is not None, repr(lines[-1:]))
    s.send("setoption name Threads value 1")
    s.sync("Threads 1 again: readyok")


def searchmoves_with_every_go(s, checks):
    cases = [
        ("startpos", None, "go depth 6 searchmoves a2a3", {"a2a3"}),
        ("startpos", None, "go movetime 300 searchmoves b1c3 g1f3", {"b1c3", "g1f3"}),
        ("startpos", None, "go wtime 3000 btime 3000 searchmoves h2h3", {"h2h3"}),
        ("startpos", None, "go nodes 30000 searchmoves a2a4 h2h4", {"a2a4", "h2h4"}),
        ("startpos", None, "go depth 4 searchmoves e2e4 x9y9 e7e5", {"e2e4"}),
        ("fen", CASTLING_FEN, "go depth 5 searchmoves e1g1", {"e1g1"}),
        ("fen", CASTLING_FEN, "go depth 5 searchmoves e1c1 h2h3", {"e1c1", "h2h3"}),
        # Endings that the bitbases or tables answer at the root.
        ("fen", "8/8/4k3/8/8/6R1/3K4/8 w - - 8 5", "go nodes 20000 searchmoves g3g1", {"g3g1"}),
        ("fen", "8/8/5k2/1K1P4/8/8/8/8 w - - 5 21", "go wtime 2000 btime 2000 searchmoves b5a6 b5c6",
         {"b5a6", "b5c6"}),
    ]
    for kind, fen, go, allowed in cases:
        s.send("position startpos" if kind == "startpos" else "position fen " + fen)
        s.send(go)
        lines = s.bestmove(go)
        move = bestmove_word(lines[-1]) if lines else ""
        checks.check(go + ": plays one of the moves", move in allowed, repr(lines[-1:]))
    # With the book on, the start position has book moves, none of them a2a3.
    s.send("setoption name OwnBook value true")
    s.send("position startpos")
    s.send("go depth 4 searchmoves a2a3")
    lines = s.bestmove("go searchmoves with the book on")
    checks.check("go searchmoves with the book on: the book gives way",
                 bool(lines) and bestmove_word(lines[-1]) == "a2a3", repr(lines[-1:]))
    s.send("setoption name OwnBook value false")
    s.send("position startpos")
    s.send("go infinite searchmoves d2d4")
    time.sleep(0.3)
    s.send("stop")
    lines = s.bestmove("go infinite searchmoves")
    checks.check("go infinite searchmoves: plays that move", bool(lines) and bestmove_word(lines[-1]) == "d2d4")


def bestmoves(s, count, timeout):
    """The moves of the next count "bestmove" lines, fewer at the timeout."""
    moves = []
    deadline = time.monotonic() + timeout
    while len(moves) < count:
        lines, ok = lines_until(s.engine, is_bestmove, deadline - time.monotonic())
        if not ok:
            break
        moves.append(bestmove_word(lines[-1]))
    return moves


def searchmoves_without_a_finished_search(s, checks):
    """A "go" withdrawn before the engine thread took it, or stopped before its
    first iteration, still answers one of its searchmoves, not the table's move
    or the first legal move (the searches above left e2e4-like moves in the table)."""
    cases = [
        (["go infinite", "go infinite searchmoves a2a3", "stop"], [None, {"a2a3"}]),
        (["go nodes 20000 searchmoves h2h3 b1a3", "stop"], [{"h2h3", "b1a3"}]),
        (["go infinite searchmoves g2g4", "go depth 3 searchmoves f2f3"], [{"g2g4"}, {"f2f3"}]),
        (["go movetime 5000 searchmoves a2a4", "position startpos", "go depth 1 searchmoves h2h4"],
         [{"a2a4"}, {"h2h4"}]),
    ]
    board = Board()
    for rounds in range(3):
        for commands, allowed in cases:
            s.send("position startpos")
            for command in commands:
                s.send(command)
            moves = bestmoves(s, len(allowed), 60)
            s.sync(" / ".join(commands) + ": isready answered")
            checks.check(" / ".join(commands) + ": one bestmove per go", len(moves) == len(allowed), repr(moves))
            for move, moves_allowed in zip(moves, allowed):
                ok = board.normalise(move) is not None if moves_allowed is None else move in moves_allowed
                checks.check(" / ".join(commands) + ": answers one of its searchmoves", ok, repr(moves))


def go_mate(s, checks):
    s.send("position fen " + MATE_IN_TWO_FEN)
    s.send("go mate 2")
    lines = s.bestmove("go mate 2 with a mate in two")
    checks.check("go mate 2: the move that mates in two",
                 bool(lines) and mates_in_two(MATE_IN_TWO_FEN, bestmove_word(lines[-1])), repr(lines[-1:]))
    for go in ("go mate 2", "go mate 3 movetime 500", "go mate 1 nodes 50000"):
        s.send("position startpos")
        s.send(go)
        lines = s.bestmove(go + " without a mate")
        checks.check(go + " without a mate: a legal move",
                     bool(lines) and Board().normalise(bestmove_word(lines[-1])) is not None, repr(lines[-1:]))
    s.send("position fen " + MATE_IN_TWO_FEN)
    s.send("go infinite mate 2")
    checks.check("go infinite mate 2: silent until stop", quiet_for(s.engine, 1.0, is_bestmove))
    s.send("stop")
    s.bestmove("go infinite mate 2 then stop")


def run_uci(program, checks):
    s = UciSession(program, checks)
    try:
        _, ok = start_uci(s.engine)
        checks.check("uci handshake", ok)
        options_during_searches(s, checks)
        position_during_a_search(s, checks)
        threads_start_with_the_option(s, checks)
        searchmoves_with_every_go(s, checks)
        searchmoves_without_a_finished_search(s, checks)
        go_mate(s, checks)
        code = s.engine.close(timeout=30)
        checks.check("uci: quit ends the program with status 0", code == 0, "status %r" % code)
    except EOFError as e:
        checks.check("uci: the program keeps running", False, str(e))
    finally:
        if s.engine.proc.poll() is None:
            s.engine.proc.kill()
    return s.engine


class WinBoardSession:
    def __init__(self, program, checks):
        self.engine = EngineProcess([program], cwd=os.path.dirname(program), name="velkin")
        self.checks = checks

    def send(self, text):
        self.engine.send(text)

    def ping(self, name, n, timeout=30):
        self.send("ping %d" % n)
        lines, ok = lines_until(self.engine, lambda l: l == "pong %d" % n, timeout)
        self.checks.check(name, ok, "no pong %d" % n)
        return lines

    def think_on(self, fen, clock_cs):
        self.send("force")
        self.send("setboard " + fen)
        self.send("time %d" % clock_cs)
        self.send("otim %d" % clock_cs)
        self.send("go")


def setboard_while_thinking(s, checks):
    """The search of the old board ends unreported; the board is the new one."""
    s.send("easy")
    s.send("level 40 5 0")
    s.think_on(MIDDLEGAME_FEN, 30000)
    time.sleep(0.3)
    s.send("setboard " + PAWN_ENDING_FEN)
    lines = s.ping("setboard while thinking: ping answered", 1)
    checks.check("setboard while thinking: no move of the old board", not any(is_move(l) for l in lines),
                 repr([l for l in lines if is_move(l)]))
    s.send("time 3000")
    s.send("otim 3000")
    s.send("go")
    lines, ok = lines_until(s.engine, is_move, 60)
    move = lines[-1].split()[1] if ok else ""
    checks.check("go on the new board: a legal move there", Board(PAWN_ENDING_FEN).normalise(move) is not None,
                 repr(lines[-1:]))


def ping_while_thinking_with_pondering(s, checks):
    """xboard: the move the engine thinks on comes before the pong; pondering
    never keeps the pong (or quit) waiting."""
    s.send("hard")
    s.send("level 40 5 0")
    for n in range(3):
        s.think_on(MIDDLEGAME_FEN, 30000)
        time.sleep(0.2)
        lines = s.ping("ping while thinking with pondering on (%d)" % (n + 1), 10 + n, timeout=30)
        moves = [l.split()[1] for l in lines if is_move(l)]
        checks.check("ping while thinking: the move comes first (%d)" % (n + 1),
                     len(moves) == 1 and Board(MIDDLEGAME_FEN).normalise(moves[0]) is not None, repr(lines[-3:]))

    # A quick move, after which the engine ponders; a ping then is answered at once.
    board = Board(MIDDLEGAME_FEN)
    s.think_on(MIDDLEGAME_FEN, 100)
    lines, ok = lines_until(s.engine, is_move, 60)
    if checks.check("a quick move to ponder after", ok and board.normalise(lines[-1].split()[1]) is not None):
        board.play(lines[-1].split()[1])
    time.sleep(0.3)
    s.ping("ping while pondering", 20)
    s.send("time 3000")
    s.send("otim 3000")
    reply = board.legal_moves()[0]
    s.send(reply)
    board.play(reply)
    lines, ok = lines_until(s.engine, is_move, 60)
    checks.check("the game goes on after a ping while pondering",
                 ok and board.normalise(lines[-1].split()[1]) is not None, repr(lines[-1:]))
    s.send("easy")
    s.send("force")


def cores_start_helpers(s, checks):
    base = os_threads(s.engine)
    if base is None:
        return
    s.send("cores 4")
    s.ping("cores 4: ping answered", 30)
    checks.check("cores 4: the helpers run before the next search", os_threads(s.engine) == base + 3,
                 "%r threads, %r with one search thread" % (os_threads(s.engine), base))
    s.send("cores 1")
    s.ping("cores 1: ping answered", 31)
    checks.check("cores 1: the helpers are stopped", os_threads(s.engine) == base)


def settings_right_after_the_opponent_move(s, checks):
    """"cores" (and "sd") sent right after the move the engine answers, before
    the engine thread may have taken the search: xboard still gets the move."""
    cases = [["cores 3"], ["sd 3", "cores 2"], ["cores 1"], ["sd 4", "cores 1", "sd 100"]]
    s.send("easy")
    for n, commands in enumerate(cases):
        s.send("new")
        s.send("level 0 0:20 0")
        s.send("time 3000")
        s.send("otim 20")
        s.send("b1c3")
        for command in commands:
            s.send(command)
        name = "b1c3 then " + ", ".join(commands)
        lines = s.ping(name + ": ping answered", 40 + n)
        moves = [l.split()[1] for l in lines if is_move(l)]
        checks.check(name + ": the move comes before the pong",
                     len(moves) == 1 and board_after(None, ["b1c3"]).normalise(moves[0]) is not None, repr(lines[-3:]))
    s.send("force")


def run_winboard(program, checks):
    s = WinBoardSession(program, checks)
    try:
        _, ok = start_xboard(s.engine)
        checks.check("xboard feature negotiation", ok)
        s.send("new")
        s.send("force")
        s.ping("ping after new", 0)
        cores_start_helpers(s, checks)
        settings_right_after_the_opponent_move(s, checks)
        setboard_while_thinking(s, checks)
        ping_while_thinking_with_pondering(s, checks)
        # quit while the engine thinks with pondering on.
        s.send("hard")
        s.think_on(MIDDLEGAME_FEN, 30000)
        time.sleep(0.2)
        code = s.engine.close(timeout=30)
        checks.check("xboard: quit while thinking ends the program with status 0", code == 0, "status %r" % code)
    except EOFError as e:
        checks.check("xboard: the program keeps running", False, str(e))
    finally:
        if s.engine.proc.poll() is None:
            s.engine.proc.kill()
    return s.engine


def run(program):
    checks = Checks()
    workdir, program = private_copy(program)
    # The searches here are about control; a book move would answer the start
    # position before any search ran and without its searchmoves.
    write_wb_settings(workdir, {"BookEnabled": "0"})
    try:
        engine = run_uci(program, checks)
        uci_failed = checks.failed
        wb_engine = run_winboard(program, checks)
        return checks.finish(engine if uci_failed else wb_engine)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run(sys.argv[1]))
