"""Search counters with several threads: the program driven over UCI with
three threads and the test tables, searches run one after another. Each
search reports only its own work: within a search the node count never falls,
and a search of a position without tablebase pieces shows no tablebase hits,
even right after a search that had many.

Usage: thread_counters_session.py PROGRAM TABLES_DIR"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import Checks, UciSessionBase, lines_until, private_copy, start_uci  # noqa: E402

COUNTERS = re.compile(r" nodes (\d+) .*tbhits (\d+) ")
ROUNDS = 8
# One piece more than the test tables hold, with a rook exchange on the board:
# the search probes the tables below its root.
TABLE_FEN = "8/8/4k3/3r4/8/8/3R4/4K1N1 w - - 0 1"
# Far too many pieces for any table.
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def counters(lines):
    """(nodes, tbhits) of every info line that carries them, in order."""
    found = []
    for line in lines:
        match = COUNTERS.search(line)
        if line.startswith("info") and match:
            found.append((int(match.group(1)), int(match.group(2))))
    return found


class Session(UciSessionBase):
    def search(self, name, fen, go):
        self.send("position fen " + fen)
        self.send(go)
        lines, ok = lines_until(self.engine, lambda l: l.startswith("bestmove"), 60)
        self.checks.check(name + ": bestmove arrives", ok)
        return counters(lines)


def run(program, tables):
    checks = Checks()
    workdir, program = private_copy(program)
    s = Session(program, checks)
    try:
        _, ok = start_uci(s.engine)
        checks.check("handshake", ok)
        s.send("setoption name OwnBook value false")
        s.send("setoption name Threads value 3")
        s.send("setoption name SyzygyPath value " + tables)
        s.sync("options set")
        for round_number in range(1, ROUNDS + 1):
            before = s.search("round %d tables" % round_number, TABLE_FEN, "go movetime 300")
            checks.check("round %d: the table search hits the tables" % round_number,
                         bool(before) and before[-1][1] > 0, repr(before[-3:]))
            after = s.search("round %d start" % round_number, START_FEN, "go depth 4")
            nodes = [n for n, _ in after]
            checks.check("round %d: info lines with counters" % round_number, bool(after))
            checks.check("round %d: nodes never fall within the search" % round_number,
                         all(a <= b for a, b in zip(nodes, nodes[1:])), repr(nodes))
            checks.check("round %d: no tablebase hits without tablebase pieces" % round_number,
                         all(hits == 0 for _, hits in after), repr(after))
            checks.check("round %d: the first report counts no more than the search did" % round_number,
                         bool(nodes) and nodes[0] <= nodes[-1], repr(nodes))
        s.send("quit")
        checks.check("quit ends the program", s.engine.proc.wait(timeout=20) == 0)
    except EOFError as e:
        checks.check("the program keeps running", False, str(e))
    finally:
        if s.engine.proc.poll() is None:
            s.engine.proc.kill()
        shutil.rmtree(workdir, ignore_errors=True)
    return checks.finish(s.engine)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(run(sys.argv[1], os.path.abspath(sys.argv[2])))
