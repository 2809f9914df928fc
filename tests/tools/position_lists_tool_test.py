"""The tool's commands that read a list of positions and write it back
(score-epd, make-set --qsearch-only): each position is written as its own
line gave it, castling rights of inner rooks included, whatever the other
lines of the list hold; and each line's target is the one the window's Load
EPD shows for it.

Usage: position_lists_tool_test.py VELKIN-TOOL CASE"""

import os
import subprocess
import sys

import tool_checks
from tool_checks import Checks

# Inner rooks with rights, each followed by a board whose rooks stand in the
# corners; the written form names a rook by its file unless it is the
# outermost of its wing.
LINES = [
    ("4k3/8/8/8/8/8/8/1R2K1RR w GB - 0 1", "4k3/8/8/8/8/8/8/1R2K1RR w GQ - 0 1"),
    ("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"),
    ("1r2k1rr/8/8/8/8/8/8/RR2K1R1 b BGbg - 0 1", "1r2k1rr/8/8/8/8/8/8/RR2K1R1 b KBgq - 0 1"),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"),
]


def run(tool, args):
    # The limit only keeps a hanging command from holding the run.
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=300)


def perft(tool, fen, depth):
    result = run(tool, ["perft", str(depth), fen])
    return result.stdout.strip() if result.returncode == 0 else "refused: " + result.stderr.strip()


def written_positions(path):
    """The FEN of each line, without its label."""
    with open(path) as f:
        return [line.split(' "')[0] for line in f.read().splitlines()]


def lists_keep_each_positions_castling(tool, work, c):
    epd = os.path.join(work, "inner-rooks.epd")
    with open(epd, "w") as f:
        f.write("".join(line + " 0.5\n" for line, _ in LINES))
    for command in (["score-epd", epd, os.path.join(work, "scored.epd"), "1", "1"],
                    ["make-set", os.path.join(work, "quiet.epd"), epd, "--qsearch-only"]):
        out = command[2] if command[0] == "score-epd" else command[1]
        result = run(tool, command)
        c.check(result.returncode == 0, command[0] + ": exit 0", result)
        written = written_positions(out) if os.path.exists(out) else []
        c.check(written == [fen for _, fen in LINES],
                command[0] + ": each position is written with its own rooks: %r" % written, result)
        for (line, _), fen in zip(LINES, written):
            c.check(perft(tool, fen, 2) == perft(tool, line, 2),
                    command[0] + ": %s is written as the same position, not %s" % (line, fen))


# After 1. e4 e5 2. Nf3 Nc6, with the target that the window's Load EPD shows
# for each line (its test holds the same table); None: no target, the line
# is scored as a draw; "skipped": a label that is no score.
FIELDS = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"
TARGETS = [
    (FIELDS + ' bm Bb5; id "result 1-0"; c9 "0-1";', "0.000"),
    (FIELDS + ' id "after 1-0"; c9 "1/2-1/2";', "0.500"),
    (FIELDS + ' id "x c9 1-0"; c9 "1/2-1/2";', "0.500"),
    (FIELDS + ' bm Bb5; id "result 1-0";', None),
    (FIELDS + " 1-0 {comment}", "1.000"),
    (FIELDS + " 0-1 0 1", "0.000"),
    (FIELDS + ' 0 1 "0.750";', "0.750"),
    (FIELDS + "; 1-0", "1.000"),
    (FIELDS + " 0 1 0.55x", "skipped"),
    (FIELDS + " 0.25", "0.250"),
    (FIELDS + ' 0.5 ; c9 "1-0";', "1.000"),
    (FIELDS.replace(" ", "\t") + '\t0\t1\t"0.750";', "0.750"),
    (FIELDS.replace(" ", "\t") + "\t0.25", "0.250"),
]


def targets_are_the_windows(tool, work, c):
    epd = os.path.join(work, "targets.epd")
    out = os.path.join(work, "scored.epd")
    with open(epd, "w") as f:
        f.write("".join(line + "\n" for line, _ in TARGETS))
    result = run(tool, ["score-epd", epd, out, "1", "1", "--qsearch-only"])
    c.check(result.returncode == 0, "score-epd: exit 0", result)
    with open(out) if os.path.exists(out) else open(os.devnull) as f:
        written = [line.split('"')[1] for line in f.read().splitlines()]
    expected = [target or "0.500" for _, target in TARGETS if target != "skipped"]
    c.check(written == expected, "each line keeps the window's target: %r" % written, result)
    c.check("Lines whose label is not a number skipped: 1 (%s: line 9)" % epd in result.stderr,
            "the line whose label is no score is named", result)


CASES = {
    "ListsKeepEachPositionsCastling": lists_keep_each_positions_castling,
    "TargetsAreTheWindows": targets_are_the_windows,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_named_case(CASES, Checks()))
