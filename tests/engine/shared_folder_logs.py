"""Copies of the program started at once from one folder, as match managers
start them, in WinBoard mode with the game log on: together they must leave in
WinboardGames.pgn every game that one copy alone leaves, as many times over as
there are copies, each game whole. Each copy plays its games in force mode
(knights out and back), by default long enough that a game takes more than
one buffer of the C library. Two rounds: one without the debug log, where the
copies write their games close together, and one with it, where testlog.txt
must also hold every line of every copy whole.

Before the copies start, the game file holds the half of a game that a copy
stopped in the middle of its write would leave: it must stay as it is, and the
games after it must start on lines of their own.

Usage: shared_folder_logs.py [--copies N] [--games N] [--logged-games N]
                             [--plies N] [--launcher PROGRAM] [--beside OTHER]
                             PROGRAM
--games is the games of each copy in the round without the debug log,
--logged-games those in the round with it. With a launcher (Wine) the program
is started as LAUNCHER PROGRAM. With --beside, every other copy is OTHER (the
Linux program beside the Windows one), started as it is, in the same folder."""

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


def folder_with_programs(kinds, games, plies, debug_log):
    """A folder with a copy of each kind's program; answers it and each kind's
    command line there."""
    directory = tempfile.mkdtemp(prefix="velkin-shared-folder-")
    started = []
    for launcher, program in kinds:
        shutil.copy2(program, directory)
        started.append(launcher + [os.path.join(directory, os.path.basename(program))])
    with open(os.path.join(directory, SETTINGS), "w") as f:
        f.write("DebugLog=%d\nLogGames=1\n" % debug_log)
    with open(os.path.join(directory, "commands.txt"), "w") as f:
        f.write(commands(games, plies))
    return directory, started


def run_copies(command_lines, directory):
    """Starts every copy before waiting for any; answers the failures."""
    running = []
    for n, command_line in enumerate(command_lines):
        with open(os.path.join(directory, "commands.txt"), "rb") as given, \
                open(os.path.join(directory, "output-%d.txt" % n), "wb") as output:
            running.append(subprocess.Popen(command_line, cwd=directory, stdin=given, stdout=output,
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
    """The file's text with its line ends as "\n"; empty when there is no file."""
    if not os.path.exists(path):
        return ""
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


def times(counts, copies):
    return collections.Counter({item: n * copies for item, n in counts.items()})


def copies_of_each(kinds, copies):
    """How many of the copies each kind has: they take turns, the first kind first."""
    return [len(range(k, copies, len(kinds))) for k in range(len(kinds))]


def check_games(alone_dirs, shared_dir, counts, games, failures):
    """Every game of each kind's copy alone, as many times as there are copies
    of that kind, after the half game; answers how many were found of how many."""
    expected = collections.Counter()
    for alone_dir, count in zip(alone_dirs, counts):
        _, alone_games = games_of(read_text(os.path.join(alone_dir, GAMES_FILE)))
        if len(alone_games) != games:
            failures.append("one copy alone logged %d games of %d" % (len(alone_games), games))
        expected += times(collections.Counter(alone_games), count)
    shared_text = read_text(os.path.join(shared_dir, GAMES_FILE))
    if not shared_text.startswith(HALF_GAME + "\n"):
        failures.append("the half game is not followed by a line end: %r" %
                        shared_text[len(HALF_GAME) - 20:len(HALF_GAME) + 40])
    before, shared_games = games_of(shared_text[len(HALF_GAME):])
    if before.strip("\n"):
        failures.append("text outside any game: %r" % before[:300])
    failures += differences("game", expected, collections.Counter(shared_games))
    return len(shared_games), sum(expected.values())


def check_log_lines(alone_dirs, shared_dir, counts, failures):
    """Every line of each kind's copy alone, as many times as there are copies
    of that kind; answers how many were found of how many."""
    expected = collections.Counter()
    for alone_dir, count in zip(alone_dirs, counts):
        alone_lines = read_text(os.path.join(alone_dir, DEBUG_LOG)).splitlines(True)
        if not alone_lines:
            failures.append("one copy alone logged no debug lines")
        expected += times(collections.Counter(alone_lines), count)
    shared_lines = read_text(os.path.join(shared_dir, DEBUG_LOG)).splitlines(True)
    failures += differences("log line", expected, collections.Counter(shared_lines))
    return len(shared_lines), sum(expected.values())


def run_round(kinds, copies, games, plies, debug_log):
    """A copy of each kind alone, then the copies together in a folder of
    their own; prints what differs and a summary line, and answers whether
    all is well."""
    failures = []
    alone_dirs = []
    for kind in kinds:
        alone_dir, started = folder_with_programs([kind], games, plies, debug_log)
        alone_dirs.append(alone_dir)
        failures += run_copies(started, alone_dir)
    shared_dir, started = folder_with_programs(kinds, games, plies, debug_log)
    with open(os.path.join(shared_dir, GAMES_FILE), "w", newline="") as f:
        f.write(HALF_GAME)
    failures += run_copies([started[n % len(kinds)] for n in range(copies)], shared_dir)
    counts = copies_of_each(kinds, copies)
    summary = "%s copies, %d games of %d plies each" % (" + ".join(str(c) for c in counts), games, plies)
    summary += ": %d of %d games" % check_games(alone_dirs, shared_dir, counts, games, failures)
    if debug_log:
        summary += ", %d of %d log lines" % check_log_lines(alone_dirs, shared_dir, counts, failures)

    folders = alone_dirs + [shared_dir]
    if failures:
        print("the folders are kept: %s" % " ".join(folders))
    else:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%s %s" % ("FAIL" if failures else "PASS", summary))
    return not failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--logged-games", type=int, default=25)
    parser.add_argument("--plies", type=int, default=600)
    parser.add_argument("--launcher", default=None)
    parser.add_argument("--beside", default=None)
    parser.add_argument("program")
    args = parser.parse_args()
    kinds = [([args.launcher] if args.launcher else [], args.program)]
    if args.beside:
        kinds.append(([], args.beside))
    # Without the debug log the copies write their games close together, which
    # shows a game split by another's; with it, every line counts too.
    games_ok = run_round(kinds, args.copies, args.games, args.plies, False)
    lines_ok = run_round(kinds, args.copies, args.logged_games, args.plies, True)
    ok = games_ok and lines_ok
    # The last line sums up, for callers that show one line.
    print("%s %d copies%s in one folder: %d of 2 rounds with every game and log line whole" % (
        "PASS" if ok else "FAIL", args.copies, " of two kinds" if args.beside else "", games_ok + lines_ok))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
