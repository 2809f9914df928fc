#!/usr/bin/env python3
"""Self-play match of the program through cutechess-cli, for losses on time:
both sides over UCI, or one over UCI and the other over WinBoard (cutechess's
xboard protocol), at a fast time control, several games at a time. Openings
come from the sample games (their start positions and first plies), each
played with both colours.

Reports the games, the results, how every game ended, the losses on time
(cutechess's "loses on time" terminations), other faults (illegal moves,
disconnections, stalls). Exits with 1 when a game was lost on time or by a fault.

A measurement, not a test: a busy machine is the harsh case; say how busy it
was (the load average is printed) when reporting the figures.

Usage: bench/selfplay_match.py PROGRAM [--games N] [--tc SECONDS+INCREMENT]
         [--concurrency N] [--mode uci|winboard] [--ponder] [--pgn FILE]
  --mode uci       both sides over UCI (the default)
  --mode winboard  one side over UCI, the other over WinBoard, colours alternating
Example: bench/selfplay_match.py build/native/velkin --games 200 --tc 1+0.01 --concurrency 4"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CUTECHESS = os.path.join(HERE, "..", "..", "shared", "tools", "cutechess-cli")
OPENINGS_DIR = os.path.join(HERE, "..", "..", "shared", "testdata", "games")
DATA_FILES = ("NeuralNets.nwt", "EndgameBitbases.egb", "TestBook.obk")

FINISHED = re.compile(r"^Finished game (\d+) \((.+) vs (.+)\): (\S+) \{(.*)\}")


def private_copy(program, name):
    """The program and its data files in a directory of their own, so that
    settings, logs and game files of the match stay out of the build."""
    directory = tempfile.mkdtemp(prefix="velkin-match-%s-" % name)
    target = os.path.join(directory, os.path.basename(program))
    shutil.copy2(program, target)
    for data in DATA_FILES:
        source = os.path.join(os.path.dirname(os.path.abspath(program)), data)
        if os.path.exists(source):
            shutil.copy2(source, directory)
    return directory, target


def merged_openings(directory):
    """One PGN of every sample game, for cutechess's opening suite."""
    handle, path = tempfile.mkstemp(prefix="velkin-openings-", suffix=".pgn")
    with os.fdopen(handle, "w") as out:
        for name in sorted(os.listdir(directory)):
            if name.endswith(".pgn") and "frc" not in name:
                with open(os.path.join(directory, name)) as f:
                    out.write(f.read().rstrip() + "\n\n")
    return path


def engine_arguments(name, program, protocol, directory):
    return ["-engine", "name=%s" % name, "cmd=%s" % program, "dir=%s" % directory, "proto=%s" % protocol]


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--tc", default="5+0.05")
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--mode", choices=("uci", "winboard"), default="uci")
    parser.add_argument("--ponder", action="store_true", help="both sides ponder")
    parser.add_argument("--pgn", help="keep the games in this file")
    parser.add_argument("--cutechess", default=CUTECHESS)
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    first_dir, first = private_copy(program, "a")
    second_dir, second = private_copy(program, "b")
    openings = merged_openings(OPENINGS_DIR)
    pgn = os.path.abspath(args.pgn) if args.pgn else os.path.join(first_dir, "match.pgn")
    if os.path.exists(pgn):
        os.remove(pgn)

    first_name, second_name = ("velkin-uci-a", "velkin-uci-b") if args.mode == "uci" else ("velkin-uci", "velkin-wb")
    command = [args.cutechess]
    command += engine_arguments(first_name, first, "uci", first_dir)
    command += engine_arguments(second_name, second, "uci" if args.mode == "uci" else "xboard", second_dir)
    command += ["-each", "tc=%s" % args.tc]
    if args.ponder:
        command += ["ponder"]
    command += ["-games", "2", "-rounds", str((args.games + 1) // 2), "-repeat", "-concurrency", str(args.concurrency),
                "-openings", "file=%s" % openings, "format=pgn", "order=random", "plies=8", "-srand", "7",
                "-recover", "-pgnout", pgn]

    print("cutechess-cli %s games, tc %s, %d at a time, mode %s%s, %d cores, load average before: %s" %
          (args.games, args.tc, args.concurrency, args.mode, ", pondering" if args.ponder else "",
           os.cpu_count() or 0, load_average()))
    sys.stdout.flush()
    started = time.monotonic()
    results = collections.Counter()
    endings = collections.Counter()
    points = collections.Counter()
    time_losses, faults = [], []
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) as match:
        for line in match.stdout:
            line = line.rstrip("\n")
            finished = FINISHED.match(line)
            if not finished:
                if line.startswith("Warning") or "rror" in line:
                    print(line)
                continue
            number, white, black, result, ending = finished.groups()
            results[result] += 1
            endings[ending] += 1
            if result == "1-0":
                points[white] += 1
            elif result == "0-1":
                points[black] += 1
            elif result == "1/2-1/2":
                points[white] += 0.5
                points[black] += 0.5
            note = "game %s: %s - %s %s {%s}" % (number, white, black, result, ending)
            if "on time" in ending:
                time_losses.append(note)
            elif any(word in ending for word in ("illegal", "disconnect", "stall", "connection", "unterminated")):
                faults.append(note)
            print(note)
            sys.stdout.flush()
    minutes = (time.monotonic() - started) / 60.0

    games = sum(results.values())
    print()
    print("games: %d in %.1f minutes (tc %s, %d at a time, mode %s%s), load average after: %s" %
          (games, minutes, args.tc, args.concurrency, args.mode, ", pondering" if args.ponder else "",
           load_average()))
    print("results: %s" % ", ".join("%s %d" % (r, results[r]) for r in ("1-0", "0-1", "1/2-1/2", "*") if results[r]))
    print("points: %s" % ", ".join("%s %.1f" % (name, points[name]) for name in (first_name, second_name)))
    print("endings: %s" % "; ".join("%s: %d" % item for item in endings.most_common()))
    print("time losses: %d" % len(time_losses))
    for note in time_losses:
        print("  " + note)
    print("other faults: %d" % len(faults))
    for note in faults:
        print("  " + note)

    os.remove(openings)
    for directory in (first_dir, second_dir):
        shutil.rmtree(directory, ignore_errors=True)
    return 1 if time_losses or faults or games < args.games else 0


if __name__ == "__main__":
    sys.exit(main())
