#!/usr/bin/env python3
"""The nets pipeline's labeller (tools/stockfish_labels.py) against a small
UCI engine of this test's own, which scores a position by its count of
White's pieces less Black's, from the side to move, and can stop after a
number of searches as a killed run would.

Checks that a labelling stopped part way goes on from where each slice
stopped (no position searched twice, none left out, the input's order kept),
that mates and scores from Black's side come out from White's side, that the
labels are the win probabilities at the given scale, and that fit finds the
scale a reference was made with.

Usage: stockfish_labels_test.py LABELLER WORKDIR
"""

import math
import os
import random
import shutil
import subprocess
import sys

ENGINE = r'''
import os, sys
searches = 0
log = open(os.environ["FAKE_LOG"], "a")
fen = ""
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "uci":
        print("uciok", flush=True)
    elif words[0] == "isready":
        print("readyok", flush=True)
    elif words[0] == "position":
        fen = " ".join(words[2:])
    elif words[0] == "go":
        searches += 1
        if searches > int(os.environ.get("FAKE_STOP_AFTER", "1000000")):
            sys.exit(1)
        log.write(fen + "\n")
        log.flush()
        board, side = fen.split()[0], fen.split()[1]
        if board.startswith("MATED"):
            print("info depth 0 score mate 0", flush=True)
        else:
            white = sum(c.isupper() for c in board if c.isalpha()) - sum(c.islower() for c in board if c.isalpha())
            print(f"info depth 1 score cp {100 * (white if side == 'w' else -white)}", flush=True)
        print("bestmove a1a2", flush=True)
    elif words[0] == "quit":
        break
'''


def random_fen(rng):
    pieces = "".join(rng.choice("PNBRQpnbrq") for _ in range(rng.randrange(0, 12)))
    rows = [pieces[i:i + 8] for i in range(0, len(pieces), 8)]
    rows = [row + (str(8 - len(row)) if len(row) < 8 else "") for row in rows]
    rows = (["k7"] + rows + ["7K"] + ["8"] * 8)[:8]
    return "/".join(rows) + f" {rng.choice('wb')} - - 0 1"


def white_score(fen):
    board = fen.split()[0]
    return 100 * (sum(c.isupper() for c in board if c.isalpha()) - sum(c.islower() for c in board if c.isalpha()))


def run(args, env=None):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, env=env)


def check(condition, text, failures):
    print(("ok: " if condition else "FAILED: ") + text, flush=True)
    if not condition:
        failures.append(text)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    labeller, work = map(os.path.abspath, sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    rng = random.Random(33)

    engine = os.path.join(work, "engine.sh")
    with open(os.path.join(work, "engine.py"), "w") as f:
        f.write(ENGINE)
    with open(engine, "w") as f:
        f.write(f"#!/bin/sh\nexec {sys.executable} {os.path.join(work, 'engine.py')}\n")
    os.chmod(engine, 0o755)

    fens = list(dict.fromkeys(random_fen(rng) for _ in range(400)))
    mated_white, mated_black = "MATED/8/8/8/8/8/8/8 w - - 0 1", "MATED/8/8/8/8/8/8/8 b - - 0 1"
    fens += [mated_white, mated_black]
    source = os.path.join(work, "positions.epd")
    with open(source, "w") as f:
        f.writelines(f'{fen} "0.500";\n' for fen in fens)
    target = os.path.join(work, "scores.txt")
    log = os.path.join(work, "searches.txt")
    env = dict(os.environ, FAKE_LOG=log)

    # Every one of the three engines stops after 50 searches: the run fails
    # and leaves its slices, a line for each position scored.
    stopped = run([labeller, "score", source, target, "--nodes", "100", "--jobs", "3", "--engine", engine],
                  dict(env, FAKE_STOP_AFTER="50"))
    parts = [p for p in os.listdir(work) if p.startswith("scores.txt.part")]
    check(stopped.returncode != 0 and not os.path.exists(target) and len(parts) == 3,
          "a stopped labelling fails and leaves its three slices", failures)
    with open(os.path.join(work, parts[0]), "a") as f:
        f.write("a cut line without its end")  # as a kill in the middle of a write leaves it

    done = run([labeller, "score", source, target, "--nodes", "100", "--jobs", "3", "--engine", engine], env)
    check(done.returncode == 0, f"the labelling goes on and ends: {done.stderr.strip()}", failures)
    with open(target) as f:
        scored = [line.rstrip("\n").split("\t") for line in f]
    with open(log) as f:
        searched = [line.rstrip("\n") for line in f]
    check([fen for fen, _ in scored] == fens, "every position once, in the input's order", failures)
    check(len(searched) == len(fens) and len(set(searched)) == len(fens),
          f"no position searched twice ({len(searched)} searches for {len(fens)} positions)", failures)
    expected = [white_score(fen) for fen in fens[:-2]] + [-30000, 30000]
    check([int(cp) for _, cp in scored] == expected, "scores from White's side, mates as +-30000", failures)
    check(not any(p.startswith("scores.txt.part") for p in os.listdir(work)), "the slices are gone", failures)

    labels = os.path.join(work, "labels.epd")
    run([labeller, "labels", target, labels, "--scale", "190"])
    with open(labels) as f:
        lines = f.read().splitlines()
    wanted = [f'{fen} "{1 / (1 + math.exp(-max(-60, min(60, cp / 190)))):.3f}";' for fen, cp in zip(fens, expected)]
    check(lines == wanted, "labels are the win probabilities at the scale", failures)

    reference = os.path.join(work, "reference.epd")
    with open(reference, "w") as f:
        f.writelines(f'{fen} "{1 / (1 + math.exp(-cp / 240)):.6f}";\n' for fen, cp in zip(fens[:-2], expected))
    fitted = run([labeller, "fit", target, reference]).stdout
    scale = float(fitted.split()[1]) if fitted.startswith("scale ") else 0
    check(abs(scale - 240) < 2, f"fit finds the reference's scale 240: {fitted.strip()}", failures)

    print(f"stockfish labels: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
