"""Copies of the program started at once from one folder, as match managers
start them, in WinBoard mode with the game log and the debug log on: together
they must leave in WinboardGames.pgn every game and in testlog.txt every line
that one copy alone leaves, as many times over as there are copies, each game
and each line whole. Each copy plays its games in force mode (knights out and
back), long enough that a game takes more than one buffer of the C library.

Before the copies start, the game file holds the half of a game that a copy
stopped in the middle of its write would leave: it must stay as it is, and the
games after it must start on lines of their own.

Usage: shared_folder_logs.py [--copies N] [--games N] [--plies N]
                             [--launcher PROGRAM] PROGRAM
With a launcher (Wine) the program is started as LAUNCHER PROGRAM."""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

GAMES_FILE = "WinboardGames.pgn"
DEBUG_LOG = "testlog.txt"
SETTINGS = "engineWB.dft"
KNIGHT_MOVES = ("g1f3", "g8f6", "f3g1", "f6g8")
HALF_GAME = ('[Event "Velkin Chess Game"]\n[Date "1/2/2024"]\n[Round "7"]\n[Result "*"]\n\n'
             "1. Ng1-f3  Ng8-f6  \n2. Nf3-g1  Nf6-g8  \n3. Ng1-f3  N")
# Generous for a loaded machine: a copy alone takes well under a second here,
# a few seconds under Wine.
RUN_TIMEOUT = 600


def commands(games, plies):
    lines = ["xboard", "protover 2"]
    for _ in range(games):
        lines += ["new", "force"]
        lines += [KNIGHT_MOVES[i % len(KNIGHT_MOVES)] for i in range(plies)]
        lines.append("result 1/2-1/2")
    lines.append("quit")
    return "".join(line + "\n" for line in lines)


def folder_with_program(program, games, plies):
    directory = tempfile.mkdtemp(prefix="velkin-shared-folder-")
    shutil.copy2(program, directory)
    with open(os.path.join(directory, SETTINGS), "w") as f:
        f.write("DebugLog=1\nLogGames=1\n")
    with open(os.path.join(directory, "commands.txt"), "w") as f:
        f.write(commands(games, plies))
    return directory, os.path.join(directory, os.path.basename(program))


def run_copies(launcher, program, directory, copies):
    """Starts every copy before waiting for any; answers the failures."""
    running = []
    for n in range(copies):
        with open(os.path.join(directory, "commands.txt"), "rb") as given, \
                open(os.path.join(directory, "output-%d.txt" % n), "wb") as output:
            running.append(subprocess.Popen(launcher + [program], cwd=directory, stdin=given, stdout=output,
                                            stderr=subprocess.STDOUT))
    problems = []
    for n, process in enumerate(running):
        try:
            status = process.wait(timeout=RUN_TIMEOUT)
            if status != 0:
                problems.append("copy %d ended with status %d" % (n, status))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            problems.append("copy %d still ran after %d s" % (n, RUN_TIMEOUT))
    return problems


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").replace("\r\n", "\n")


GAME_START = re.compile(r"^\[Event ", re.M)
STAMP_TAG = re.compile(r'^\[(Date|Time) "[^"\n]*"\]\n', re.M)


def games_of(text):
    """The games of a game file, each without its date and time tags; the
    text before the first game (blank lines only, in a sound file)."""
    starts = [m.start() for m in GAME_START.finditer(text)]
    if not starts:
        return text, []
    games = []
    for begin, end in zip(starts, starts[1:] + [len(text)]):
        # A game that followed a half game may have been given one more line
        # end than it needed; a blank line between games means nothing.
        game = text[begin:end]
        while game.endswith("\n\n\n"):
            game = game[:-1]
        games.append(STAMP_TAG.sub("", game))
    return text[:starts[0]], games


def differences(name, expected, found):
    """The lines or games that are missing or extra, a few of each."""
    missing = expected - found
    extra = found - expected
    notes = []
    for label, counts in (("missing", missing), ("extra", extra)):
        for item, count in list(counts.items())[:3]:
            shown = item if len(item) <= 300 else item[:120] + " ... " + item[-180:]
            notes.append("%s %s %dx: %r" % (name, label, count, shown))
    return notes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--games", type=int, default=25)
    parser.add_argument("--plies", type=int, default=600)
    parser.add_argument("--launcher", default=None)
    parser.add_argument("program")
    args = parser.parse_args()
    launcher = [args.launcher] if args.launcher else []

    alone_dir, alone_program = folder_with_program(args.program, args.games, args.plies)
    shared_dir, shared_program = folder_with_program(args.program, args.games, args.plies)
    failures = []
    try:
        failures += run_copies(launcher, alone_program, alone_dir, 1)
        with open(os.path.join(shared_dir, GAMES_FILE), "w", newline="") as f:
            f.write(HALF_GAME)
        failures += run_copies(launcher, shared_program, shared_dir, args.copies)

        _, alone_games = games_of(read_text(os.path.join(alone_dir, GAMES_FILE)))
        alone_lines = read_text(os.path.join(alone_dir, DEBUG_LOG)).splitlines(True)
        if len(alone_games) != args.games:
            failures.append("one copy alone logged %d games of %d" % (len(alone_games), args.games))
        if not alone_lines:
            failures.append("one copy alone logged no debug lines")

        shared_text = read_text(os.path.join(shared_dir, GAMES_FILE))
        if not shared_text.startswith(HALF_GAME + "\n"):
            failures.append("the half game is not followed by a line end: %r" %
                            shared_text[len(HALF_GAME) - 20:len(HALF_GAME) + 40])
        before, shared_games = games_of(shared_text[len(HALF_GAME):])
        if before.strip("\n"):
            failures.append("text outside any game: %r" % before[:300])
        expected_games = collections.Counter({g: n * args.copies for g, n in collections.Counter(alone_games).items()})
        failures += differences("game", expected_games, collections.Counter(shared_games))

        shared_lines = read_text(os.path.join(shared_dir, DEBUG_LOG)).splitlines(True)
        expected_lines = collections.Counter({l: n * args.copies for l, n in collections.Counter(alone_lines).items()})
        failures += differences("log line", expected_lines, collections.Counter(shared_lines))

        summary = "%d copies, %d games of %d plies each: %d of %d games, %d of %d log lines" % (
            args.copies, args.games, args.plies, len(shared_games), sum(expected_games.values()),
            len(shared_lines), sum(expected_lines.values()))
        for failure in failures:
            print("FAIL " + failure)
        print(("FAIL " if failures else "PASS ") + summary)
    finally:
        if not failures:
            shutil.rmtree(alone_dir, ignore_errors=True)
            shutil.rmtree(shared_dir, ignore_errors=True)
        else:
            print("the folders are kept: %s %s" % (alone_dir, shared_dir))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
