#!/usr/bin/env python3
"""Labels positions with a UCI engine's fixed-node search (Debian's stockfish
for the nets pipeline), resumably.

    stockfish_labels.py score IN.epd OUT.txt [--nodes N | --depth D] [--jobs J]
        [--engine PATH] [--syzygy DIR] [--hash MB]
    stockfish_labels.py labels IN.txt... OUT.epd --scale K
    stockfish_labels.py fit SCORES.txt REFERENCE.epd

score: one line "FEN<TAB>CP" per input line, in input order, CP the engine's
score from White's side in centipawns (a mate is +-30000 less its distance).
The input's FEN is its first four fields and a move clock; whatever follows
(a label, a result) is left behind. The work is cut into one contiguous
slice per job, each written to OUT.txt.partK a line at a time: a run that was
stopped goes on from the last whole line of every slice, and OUT.txt appears
only when every slice is complete.

labels: the scored lines as the workbench's scored EPD ("FEN \"P\";"), P the
win probability 1 / (1 + exp(-CP / K)) for White. Raw scores are kept apart
from the labels so that a new scale needs no new search.

fit: the scale K that brings the engine's win probabilities nearest (least
squares) to the labels of a scored EPD of the same positions, for instance
the workbench's own deeper search, whose labels are 1 / (1 + exp(-cp / 160))
of our program's centipawns.
"""

import math
import os
import subprocess
import sys
import threading

MATE = 30000


def fen_of(line):
    """The position of an EPD or FEN line: board, side, castling, en passant
    and the two clocks when they are there."""
    text = line.split(";", 1)[0].split('"', 1)[0].split()
    if len(text) < 4:
        return None
    clocks = [t for t in text[4:6] if t.isdigit()]
    if len(clocks) < 2:
        clocks = ["0", "1"]
    return " ".join(text[:4] + clocks)


class Engine:
    def __init__(self, path, options):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        universal_newlines=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        for name, value in options.items():
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.wait("readyok")

    def send(self, text):
        self.process.stdin.write(text + "\n")

    def wait(self, token):
        for line in self.process.stdout:
            if line.startswith(token):
                return line
        raise OSError("the engine stopped")

    def score(self, fen, limit):
        """The last reported score of a search from the side to move."""
        self.send(f"position fen {fen}")
        self.send(f"go {limit}")
        score = None
        for line in self.process.stdout:
            if line.startswith("info") and " score " in line and "lowerbound" not in line and "upperbound" not in line:
                words = line.split()
                at = words.index("score")
                kind, value = words[at + 1], int(words[at + 2])
                score = value if kind == "cp" else (MATE - abs(value)) * (1 if value > 0 else -1)
            elif line.startswith("bestmove"):
                if score is None:  # stockfish scores even a mate or a stalemate at depth 0
                    raise ValueError(f"no score for {fen}")
                return score
        raise OSError("the engine stopped")

    def close(self):
        try:
            self.send("quit")
            self.process.stdin.close()
        except OSError:
            pass
        self.process.wait()


def complete_lines(path):
    """The whole lines already written to a slice; a cut last line is dropped
    from the file."""
    if not os.path.exists(path):
        return 0
    with open(path, "rb+") as f:
        data = f.read()
        keep = data.rfind(b"\n") + 1
        if keep != len(data):
            f.truncate(keep)
    return data[:keep].count(b"\n")


def score_slice(fens, path, engine_path, options, limit, errors):
    try:
        done = complete_lines(path)
        if done >= len(fens):
            return
        engine = Engine(engine_path, options)
        with open(path, "a") as out:
            for fen in fens[done:]:
                cp = engine.score(fen, limit)
                white = cp if fen.split()[1] == "w" else -cp
                out.write(f"{fen}\t{white}\n")
                out.flush()
        engine.close()
    except (OSError, ValueError) as error:
        errors.append(f"{path}: {error}")


def option_value(args, name, default):
    if name in args:
        at = args.index(name)
        value = args[at + 1]
        del args[at:at + 2]
        return value
    return default


def score_command(args):
    nodes = option_value(args, "--nodes", None)
    depth = option_value(args, "--depth", None)
    jobs = int(option_value(args, "--jobs", "1"))
    engine = option_value(args, "--engine", "/usr/games/stockfish")
    syzygy = option_value(args, "--syzygy", "")
    hash_mb = option_value(args, "--hash", "16")
    if len(args) != 2 or (nodes is None) == (depth is None) or jobs < 1:
        return usage()
    source, target = args
    limit = f"nodes {int(nodes)}" if nodes else f"depth {int(depth)}"
    with open(source) as f:
        fens = [fen for fen in map(fen_of, f) if fen]
    options = {"Threads": 1, "Hash": hash_mb}
    if syzygy:
        options["SyzygyPath"] = syzygy
    jobs = max(1, min(jobs, len(fens)))
    size = (len(fens) + jobs - 1) // jobs
    slices = [(fens[k * size:(k + 1) * size], f"{target}.part{k}") for k in range(jobs)]
    errors = []
    threads = [threading.Thread(target=score_slice, args=(part, path, engine, options, limit, errors))
               for part, path in slices]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    for part, path in slices:
        if complete_lines(path) != len(part):
            print(f"{path}: incomplete", file=sys.stderr)
            return 1
    with open(target + ".tmp", "w") as out:
        for _, path in slices:
            with open(path) as f:
                out.write(f.read())
    os.replace(target + ".tmp", target)
    for _, path in slices:
        os.remove(path)
    print(f"scored {len(fens)} positions ({limit}) to {target}")
    return 0


def read_scores(path):
    with open(path) as f:
        for line in f:
            fen, cp = line.rstrip("\n").split("\t")
            yield fen, int(cp)


def probability(cp, scale):
    return 1.0 / (1.0 + math.exp(-max(-60.0, min(60.0, cp / scale))))


def labels_command(args):
    scale = float(option_value(args, "--scale", "0"))
    if len(args) < 2 or scale <= 0:
        return usage()
    count = 0
    with open(args[-1] + ".tmp", "w") as out:
        for path in args[:-1]:
            for fen, cp in read_scores(path):
                out.write(f'{fen} "{probability(cp, scale):.3f}";\n')
                count += 1
    os.replace(args[-1] + ".tmp", args[-1])
    print(f"wrote {count} labels to {args[-1]}")
    return 0


def fit_command(args):
    if len(args) != 2:
        return usage()
    reference = {}
    with open(args[1]) as f:
        for line in f:
            fen = fen_of(line)
            if fen and '"' in line:
                reference[" ".join(fen.split()[:4])] = float(line.split('"')[1])
    pairs = [(cp, reference[" ".join(fen.split()[:4])]) for fen, cp in read_scores(args[0])
             if " ".join(fen.split()[:4]) in reference]
    if not pairs:
        print("no position in common", file=sys.stderr)
        return 1

    def error(scale):
        return sum((probability(cp, scale) - p) ** 2 for cp, p in pairs) / len(pairs)

    low, high = 20.0, 2000.0  # golden-section search: the error has one minimum in the scale
    ratio = (math.sqrt(5) - 1) / 2
    for _ in range(60):
        a, b = high - ratio * (high - low), low + ratio * (high - low)
        if error(a) < error(b):
            high = b
        else:
            low = a
    scale = (low + high) / 2
    print(f"scale {scale:.1f} over {len(pairs)} positions: mean squared error {error(scale):.5f}")
    return 0


def usage():
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


def main(argv):
    commands = {"score": score_command, "labels": labels_command, "fit": fit_command}
    if len(argv) < 2 or argv[1] not in commands:
        return usage()
    try:
        return commands[argv[1]](argv[2:])
    except (OSError, ValueError) as error:
        print(f"{os.path.basename(argv[0])}: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
