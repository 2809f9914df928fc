#!/usr/bin/env python3
"""What the opening book is worth: a match through cutechess-cli of the program
with its book against the same program with OwnBook off, from the standard
start position (no opening file), colours alternating.

Reports the score with the Elo difference and its 95% margin, the first moves
the book side played (as White, and its replies as Black), how long it stayed
in the book, and the evaluation it reported on its first searched move beside
the evaluation the side without the book reported at the same ply with the
same colour (both from the mover's view, in pawns; the mean over the games).

A measurement, not a test: say how busy the machine was (the load average is
printed) when reporting the figures.

Usage: bench/book_match.py PROGRAM [--games N] [--tc 10+0.1] [--concurrency N] [--pgn FILE]"""

import argparse
import collections
import math
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from selfplay_match import CUTECHESS, FINISHED, engine_arguments, load_average, private_copy  # noqa: E402

BOOK_SIDE, PLAIN_SIDE = "velkin-book", "velkin-nobook"
TAG = re.compile(r'^\[(\w+) "(.*)"\]$')
# cutechess's move comment: score from the mover's view and depth, e.g. {+0.31/14 0.52s}.
SCORE = re.compile(r"^([+-]?)(M?)(\d+(?:\.\d+)?)/(\d+)")
MOVE_NUMBER = re.compile(r"^\d+\.+$")
RESULTS = ("1-0", "0-1", "1/2-1/2", "*")


def read_games(path):
    """Each game as its tags and its plies: (SAN, pawns or None, depth)."""
    games, tags, movetext = [], {}, []
    for line in open(path) if os.path.exists(path) else []:
        line = line.strip()
        tag = TAG.match(line)
        if tag:
            if movetext:
                games.append((tags, plies_of(" ".join(movetext))))
                tags, movetext = {}, []
            tags[tag.group(1)] = tag.group(2)
        elif line:
            movetext.append(line)
    if movetext:
        games.append((tags, plies_of(" ".join(movetext))))
    return games


def plies_of(movetext):
    plies = []
    for token, comment in tokens(movetext):
        if comment is not None:
            if plies:
                plies[-1] = (plies[-1][0],) + score_of(comment)
        elif not MOVE_NUMBER.match(token) and token not in RESULTS:
            plies.append((token, None, 0))
    return plies


def tokens(movetext):
    """(token, None) for words, (None, text) for comments, in order."""
    out = []
    for comment, word in re.findall(r"\{([^}]*)\}|([^\s{}]+)", movetext):
        out.append((word, None) if word else (None, comment))
    return out


def score_of(comment):
    match = SCORE.match(comment.strip())
    if not match:
        return None, 0
    sign, mate, number, depth = match.groups()
    pawns = None if mate else float(number) * (-1 if sign == "-" else 1)
    return pawns, int(depth)


def elo_of(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400.0 * math.log10(1.0 / score - 1.0)


def score_report(points, games):
    """Score of the book side with Elo and its 95% margin (trinomial variance)."""
    wins, draws, losses = points
    n = wins + draws + losses
    if n == 0:
        return "no games"
    score = (wins + 0.5 * draws) / n
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n
    margin = 1.96 * math.sqrt(variance / n)
    low, high = elo_of(score - margin), elo_of(score + margin)
    return "%d games: +%d =%d -%d, score %.1f%%, Elo %+.1f (95%%: %+.1f to %+.1f, +/- %.1f)" % (
        n, wins, draws, losses, 100 * score, elo_of(score), low, high, (high - low) / 2)


def book_exits(games):
    """For each game: the book side's colour (0 White, 1 Black), the ply of its
    first searched move, its score there, and its first move."""
    exits = []
    for tags, plies in games:
        colour = 0 if tags.get("White") == BOOK_SIDE else 1
        own = [(i, p) for i, p in enumerate(plies) if i % 2 == colour]
        searched = [(i, p) for i, p in own if p[2] > 0]
        if own and searched:
            ply, (_, pawns, _) = searched[0]
            exits.append((colour, ply, pawns, own[0][1][0], len([1 for i, p in own if i < ply])))
    return exits


def plain_scores(games):
    """The side without the book: its scores by (colour, ply)."""
    by_ply = collections.defaultdict(list)
    for tags, plies in games:
        colour = 0 if tags.get("White") == PLAIN_SIDE else 1
        for i, (_, pawns, depth) in enumerate(plies):
            if i % 2 == colour and depth > 0 and pawns is not None:
                by_ply[(colour, i)].append(pawns)
    return by_ply


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def report_book_use(games):
    exits = book_exits(games)
    baseline = plain_scores(games)
    for colour, name in ((0, "White"), (1, "Black")):
        mine = [e for e in exits if e[0] == colour]
        if not mine:
            continue
        firsts = collections.Counter(e[3] for e in mine)
        print("book side as %s, %d games: first moves %s" % (
            name, len(mine), ", ".join("%s %d" % item for item in firsts.most_common())))
        if colour == 0:
            print("  first moves of its first 20 games as White: %s" % " ".join(e[3] for e in mine[:20]))
        print("  book moves played per game: mean %.1f, max %d" % (mean([e[4] for e in mine]), max(e[4] for e in mine)))
        pairs = [(e[2], mean(baseline[(colour, e[1])])) for e in mine
                 if e[2] is not None and baseline.get((colour, e[1]))]
        print("  leaving the book (mean ply %.1f): its evaluation %+.2f; without the book at the same ply "
              "and colour: %+.2f (%d games compared)" % (
                  mean([e[1] + 1 for e in mine]), mean([p[0] for p in pairs]), mean([p[1] for p in pairs]), len(pairs)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--games", type=int, default=200)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--pgn", help="keep the games in this file")
    parser.add_argument("--cutechess", default=CUTECHESS)
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    book_dir, book_program = private_copy(program, "book")
    plain_dir, plain_program = private_copy(program, "nobook")
    if not os.path.exists(os.path.join(book_dir, "TestBook.obk")):
        print("no TestBook.obk beside %s" % program)
        return 1
    pgn = os.path.abspath(args.pgn) if args.pgn else os.path.join(book_dir, "match.pgn")
    if os.path.exists(pgn):
        os.remove(pgn)
    command = [args.cutechess]
    command += engine_arguments(BOOK_SIDE, book_program, "uci", book_dir)
    command += engine_arguments(PLAIN_SIDE, plain_program, "uci", plain_dir) + ["option.OwnBook=false"]
    command += ["-each", "tc=%s" % args.tc, "-games", "2", "-rounds", str((args.games + 1) // 2),
                "-concurrency", str(args.concurrency), "-recover", "-pgnout", pgn]
    print("cutechess-cli %d games, tc %s, %d at a time, from the start position, load average before: %s" %
          (args.games, args.tc, args.concurrency, load_average()))
    sys.stdout.flush()

    started = time.monotonic()
    points = [0, 0, 0]  # wins, draws, losses of the book side
    endings = collections.Counter()
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) as match:
        for line in match.stdout:
            finished = FINISHED.match(line.rstrip("\n"))
            if not finished:
                continue
            _, white, black, result, ending = finished.groups()
            endings[ending] += 1
            if result == "1/2-1/2":
                points[1] += 1
            elif result in ("1-0", "0-1"):
                winner = white if result == "1-0" else black
                points[0 if winner == BOOK_SIDE else 2] += 1
            print("%s - %s %s {%s}" % (white, black, result, ending))
            sys.stdout.flush()
    minutes = (time.monotonic() - started) / 60.0

    print()
    print("%.1f minutes, load average after: %s" % (minutes, load_average()))
    print("book side: " + score_report(points, args.games))
    print("endings: %s" % "; ".join("%s: %d" % item for item in endings.most_common()))
    report_book_use(read_games(pgn))
    for directory in (book_dir, plain_dir):
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
