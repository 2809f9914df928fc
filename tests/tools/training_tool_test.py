"""The developer tool's training commands with files that are missing, empty,
of the wrong kind or cannot be written (a full disk is a limit on the size of
the tool's files): each is an error that names its path and, for a write,
the system's reason, and the output an earlier run made stays as it was. Save Binary starts from
the nets in force beside the tool, as the tuner's does, and never writes a
file without nets.

Usage: training_tool_test.py VELKIN-TOOL GAMES-DIR CASE"""

import glob
import os
import shutil
import signal
import subprocess
import sys

import tool_checks

try:
    import resource
except ImportError:  # no address-space limits on this system
    resource = None

EPD_LINES = [
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 \"0.700\";",
    "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8 \"0.500\";",
    "8/5k2/8/8/8/2R5/5K2/8 b - - 0 1 \"0.900\";",
]


def run(tool, args, cwd=None, timeout=300, disk_full_past=None):
    """The time limit only keeps a hanging command from holding the run; with
    disk_full_past no file of the tool grows past that many bytes, and a write
    past it fails as on a full disk (with "File too large")."""
    def fill_the_disk():
        resource.setrlimit(resource.RLIMIT_FSIZE, (disk_full_past, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return subprocess.run([tool, *args], cwd=cwd, capture_output=True, text=True, timeout=timeout,
                          preexec_fn=fill_the_disk if disk_full_past is not None else None)


def temporaries(path):
    """The temporary files of writes of path that were left behind."""
    return glob.glob(glob.escape(path) + ".*.tmp")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def private_tool(tool, work, with_nets):
    """The tool in a directory of its own, with the shipped weights file beside
    it or without any, so that no text weights of other runs count as in force."""
    directory = os.path.join(work, "bin")
    os.makedirs(directory)
    shutil.copy(tool, directory)
    source = os.path.dirname(tool)
    files = ["EndgameBitbases.egb"] + (["NeuralNets.nwt"] if with_nets else [])
    for name in files:
        if os.path.exists(os.path.join(source, name)):
            shutil.copy(os.path.join(source, name), directory)
    return os.path.join(directory, os.path.basename(tool)), directory


class Checks(tool_checks.Checks):
    """The shared tally, with the checks these cases repeat."""

    def refused(self, result, path_named, what):
        """Exit 1 with a message that names the path."""
        self.check(result.returncode == 1, what + ": exit 1", result)
        self.check(path_named in result.stderr, what + ": the message names " + path_named, result)


def save_binary_keeps_the_file_when_root_is_missing(tool, work, games, c):
    tool, bin_dir = private_tool(tool, work, True)
    out = os.path.join(work, "X.nwt")
    shutil.copy(os.path.join(bin_dir, "NeuralNets.nwt"), out)
    before = read_bytes(out)
    missing = os.path.join(work, "nonexistent")
    c.refused(run(tool, ["save-binary", missing, out]), missing, "a missing ROOT")
    c.check(read_bytes(out) == before, "the weights file is left as it was")
    c.check(not temporaries(out), "no temporary file is left")


def save_binary_writes_no_file_without_nets(tool, work, games, c):
    tool, _ = private_tool(tool, work, False)
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Training", "NN"))
    out = os.path.join(work, "X.nwt")
    write(out, "an earlier file")
    result = run(tool, ["save-binary", root, out])
    c.check(result.returncode == 1, "no nets: exit 1", result)
    c.check("no net has weights" in result.stderr, "no nets: said so", result)
    c.check(result.stdout.endswith("0 nets from %s, 0 in force, 14 without weights: %s is not written\n" % (root, out)),
            "no nets: the last line says nothing is written", result)
    c.check(read_bytes(out) == b"an earlier file", "no nets: the file is left as it was")


def save_binary_keeps_the_nets_in_force(tool, work, games, c):
    tool, bin_dir = private_tool(tool, work, True)
    shipped = os.path.join(bin_dir, "NeuralNets.nwt")
    if not os.path.exists(shipped):
        print("no shipped weights file: nothing in force to keep")
        return
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Training", "NN"))
    out = os.path.join(work, "X.nwt")
    result = run(tool, ["save-binary", root, out])
    c.check(result.returncode == 0, "exit 0", result)
    c.check(os.path.exists(out) and read_bytes(out) == read_bytes(shipped),
            "the file holds the nets in force as the shipped file does", result)
    in_force = [line for line in result.stdout.splitlines() if line.endswith(": in force from " + bin_dir)]
    c.check(len(in_force) > 0, "each net in force is named with where it came from", result)
    c.check(result.stdout.endswith("0 nets from %s, %d in force, %d without weights: 14 records written to %s\n"
                                   % (root, len(in_force), 14 - len(in_force), out)),
            "the last line counts the nets by where they came from", result)


def filter_epd_keeps_the_output_for_missing_or_empty_games(tool, work, games, c):
    out = os.path.join(work, "existing.epd")
    write(out, "the positions of an earlier run;\n")
    missing = os.path.join(work, "missing.pgn")
    empty = os.path.join(work, "empty.pgn")
    write(empty, "")
    c.refused(run(tool, ["filter-epd", "General", out, missing]), missing, "a missing games file")
    c.refused(run(tool, ["filter-epd", "General", out, os.path.join(games, "sf-eth.pgn"), empty]), empty,
              "a games file without games")
    # Games without a position for the net: nothing is saved, so nothing replaces the earlier output.
    openings = os.path.join(work, "openings.pgn")
    write(openings, "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 1-0\n")
    result = run(tool, ["filter-epd", "QueenRookEndgame", out, openings])
    c.refused(result, out, "games without a position for the net")
    c.check("No position of the games is for the net \"QueenRookEndgame\"" in result.stderr and
            "Saved " not in result.stdout + result.stderr, "no position for the net: said so, nothing saved", result)
    c.check(read_bytes(out) == b"the positions of an earlier run;\n", "the earlier output is left as it was")


def export_training_keeps_the_export_for_missing_empty_or_pgn_input(tool, work, games, c):
    root = os.path.join(work, "root")
    good = os.path.join(work, "good.epd")
    write(good, "not a position\n" + "\n".join(EPD_LINES) + "\n\n")
    result = run(tool, ["export-training", root, good, "General"])
    c.check(result.returncode == 0, "a good EPD exports", result)
    c.check("lines that are not positions skipped: 2 (%s: lines 1, 5)" % good in result.stderr,
            "the lines that are not positions are located", result)
    nn = os.path.join(root, "Training", "NN")
    exported = {name: read_bytes(os.path.join(nn, name)) for name in sorted(os.listdir(nn))}
    c.check(len(exported) == 3, "three files exported")

    empty = os.path.join(work, "empty.epd")
    write(empty, "")
    missing = os.path.join(work, "missing.epd")
    for path, what in ((missing, "a missing EPD"), (empty, "an empty EPD"),
                       (os.path.join(games, "sf-eth.pgn"), "a PGN given as EPD")):
        c.refused(run(tool, ["export-training", root, path, "General"]), path, what)
    now = {name: read_bytes(os.path.join(nn, name)) for name in sorted(os.listdir(nn))}
    c.check(now == exported, "the earlier export is left as it was")


def make_set_checks_inputs_tables_and_output_first(tool, work, games, c):
    good = os.path.join(work, "good.epd")
    write(good, "\n".join(EPD_LINES) + "\n")
    out = os.path.join(work, "out.epd")
    write(out, "an earlier set\n")
    missing = os.path.join(work, "missing.epd")
    c.refused(run(tool, ["make-set", out, good, missing, "--depth", "1"]), missing, "a missing input")
    no_tables = os.path.join(work, "no-tables")
    c.refused(run(tool, ["make-set", out, good, "--depth", "1", "--syzygy", no_tables]), no_tables,
              "a missing tablebase directory")
    c.check(read_bytes(out) == b"an earlier set\n", "the earlier set is left as it was")

    unwritable = os.path.join(work, "no-such-directory", "out.epd")
    result = run(tool, ["make-set", unwritable, good, "--depth", "1"])
    c.refused(result, unwritable, "an output that cannot be written")
    c.check("No such file or directory" in result.stderr, "the system's reason is given", result)
    c.check("Score positions" not in result.stderr, "nothing is scored before the output is known to work", result)

    full = os.path.join(work, "full.epd")
    result = run(tool, ["make-set", full, good, "--depth", "1"], disk_full_past=10)
    c.refused(result, full, "a full disk")
    c.check("File too large" in result.stderr, "a full disk: the system's reason is given", result)
    c.check(not os.path.isfile(full) and not temporaries(full), "a full disk: no file is left")


def position_set_without_inputs_is_an_error(tool, work, games, c):
    result = run(tool, ["position-set", "velkin-fcp"], cwd=work)
    c.refused(result, "Training/pgn/fcp-tourney-2020.pgn", "a built-in set without any of its inputs")
    c.check("no input is newer" not in result.stdout, "not taken for an up-to-date set", result)


def export_training_and_label_error_skip_bad_labels(tool, work, games, c):
    fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
    good = os.path.join(work, "good.epd")
    write(good, "\n".join(EPD_LINES) + "\n")
    scored = os.path.join(work, "scored.epd")
    write(scored, "\n".join(EPD_LINES + [fen + ' c9 "abc";', fen + ";", fen + ' "1.7";']) + "\n")
    located = ["Lines whose label is not a number skipped: 1 (%s: line 4)" % scored,
               "Lines without a label skipped: 1 (%s: line 5)" % scored,
               "Lines whose label is outside 0 to 1 skipped: 1 (%s: line 6)" % scored]

    def labels(root):
        return read_bytes(os.path.join(root, "Training", "NN", "GeneralLabels.dat"))

    for name, path in (("good", good), ("scored", scored)):
        result = run(tool, ["export-training", os.path.join(work, name), path, "General"])
        c.check(result.returncode == 0, "export-training of %s: exit 0" % name, result)
    result = run(tool, ["export-training", os.path.join(work, "again"), scored, "General"])
    for line in located:
        c.check(line in result.stderr, "export-training locates: " + line, result)
    c.check(labels(os.path.join(work, "scored")) == labels(os.path.join(work, "good")),
            "export-training exports the good lines only")

    good_error = run(tool, ["label-error", good])
    result = run(tool, ["label-error", scored])
    c.check(result.returncode == 0, "label-error: exit 0", result)
    for line in located:
        c.check(line in result.stderr, "label-error locates: " + line, result)
    c.check(result.stdout == good_error.stdout, "label-error judges the good lines only", result)


# Labels read whole: a label is the whole of its text and is read from the
# whole line, however long; label-error takes the memory its input needs; a
# net's set that is not written is never said to be saved.

MIDDLEGAME = "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8"
LABELS_READ_IN_PART = ['"0,75"', '"0.5x"', '"0.75junk"', '"0.3 0.9"', '"0.5.5"', "c9 0.5x", '"1-0x"']


def long_labelled_line(length):
    """A line of the given length that ends in the label 0.6875, an id before it."""
    tail = ' c9 "0.6875";'
    line = MIDDLEGAME + ' id "' + "x" * (length - len(MIDDLEGAME) - len(tail) - 7) + '";' + tail
    assert len(line) == length
    return line


def labels_are_read_whole(tool, work, games, c):
    lengths = [133, 128, 130, 2100]
    good = os.path.join(work, "good.epd")
    write(good, "\n".join(EPD_LINES + [MIDDLEGAME + ' "0.6875";'] * len(lengths)) + "\n")
    scored = os.path.join(work, "scored.epd")
    bad = [MIDDLEGAME + " " + label + ";" for label in LABELS_READ_IN_PART]
    write(scored, "\n".join(EPD_LINES + [long_labelled_line(n) for n in lengths] + bad) + "\n")
    first_bad = len(EPD_LINES) + len(lengths) + 1
    located = "Lines whose label is not a number skipped: %d (%s: lines %s)" % (
        len(bad), scored, ", ".join(str(first_bad + i) for i in range(len(bad))))

    def labels(root):
        return read_bytes(os.path.join(root, "Training", "NN", "GeneralLabels.dat"))

    for name, path in (("good", good), ("scored", scored)):
        result = run(tool, ["export-training", os.path.join(work, name), path, "General"])
        c.check(result.returncode == 0, "export-training of %s: exit 0" % name, result)
        if path == scored:
            c.check(located in result.stderr, "export-training locates the labels read in part", result)
    c.check(labels(os.path.join(work, "scored")) == labels(os.path.join(work, "good")),
            "export-training takes the long lines' labels whole and leaves the others out")

    good_error = run(tool, ["label-error", good])
    result = run(tool, ["label-error", scored])
    c.check(result.returncode == 0, "label-error: exit 0", result)
    c.check(located in result.stderr, "label-error locates the labels read in part", result)
    c.check(result.stdout == good_error.stdout, "label-error scores the long lines' labels whole", result)


def run_limited(tool, args, limit):
    """The tool with at most limit bytes of address space."""
    def limit_memory():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=300, preexec_fn=limit_memory)


def label_error_takes_the_memory_its_input_needs(tool, work, games, c):
    if resource is None:
        print("no address-space limit here")
        return
    short = os.path.join(work, "short.epd")
    write(short, "\n".join(EPD_LINES) + "\n")
    # The smallest limit (in steps of 64 MB) under which the short file is
    # judged: a list of millions of records would not fit in 1.5 GB.
    limit = next((mb << 20 for mb in range(64, 1537, 64)
                  if run_limited(tool, ["label-error", short], mb << 20).returncode == 0), None)
    c.check(limit is not None, "label-error of 3 lines runs in 1.5 GB")
    if limit is None:
        return
    # Each line asks for a record whether or not it holds a position: lines
    # enough to outgrow the limit are refused with a message, not ignored.
    many = os.path.join(work, "many.epd")
    write(many, "\n".join(EPD_LINES) + "\n" * 8000000)
    result = run_limited(tool, ["label-error", many], limit)
    c.check(result.returncode == 1, "too many lines for the memory: exit 1", result)
    c.check("not enough memory for the 8000002 lines of %s" % many in result.stderr,
            "too many lines for the memory: said so", result)


def export_that_is_not_written_is_not_called_saved(tool, work, games, c):
    good, nn = earlier_general_export(tool, work, c)
    root = os.path.dirname(os.path.dirname(nn))
    # The disk fills at General's data file (2258 bytes).
    result = run(tool, ["export-training", root, good, "PawnKingEndgame", "General"], disk_full_past=FULL_AT)
    c.check(result.returncode == 1, "a full disk: exit 1", result)
    c.check('Saved training set "Training/NN/PawnKingEndgameData.dat" with 1 positions.' in result.stdout,
            "the set that was written is saved", result)
    c.check('Saved training set "Training/NN/GeneralData.dat"' not in result.stdout,
            "the set that was not written is not called saved", result)
    c.check('The training set of "General" is not written: ' in result.stdout,
            "the set that was not written is said to be so", result)


# Game 2 of 3 stops at a king's move that cannot be made: its positions before
# it are kept as they were, and the output names the file, the game and the move.
BAD_MOVE_GAMES = "".join(
    '[Event "x"]\n[Round "%d"]\n[Result "1-0"]\n\n%s 1-0\n\n' % (n + 1, moves) for n, moves in enumerate([
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+",
        "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. Kxe8 O-O 6. Nf3 h6",
        "1. c4 e5 2. Nc3 Nf6 3. Nf3 Nc6 4. g3 d5 5. cxd5 Nxd5 6. Bg2 Nb6",
    ]))


def score_epd_names_games_with_an_unplayable_move(tool, work, games, c):
    pgn = os.path.join(work, "games.pgn")
    write(pgn, BAD_MOVE_GAMES)
    out = os.path.join(work, "out.epd")
    result = run(tool, ["score-epd", pgn, out, "1", "1"])
    c.check(result.returncode == 0, "score-epd: exit 0", result)
    c.check("Cannot play move 5. Kxe8 of game 2 in %s; the game is read up to it" % pgn in result.stderr,
            "score-epd names the file, the game and the move", result)
    c.check("1 game of %s read up to a move that cannot be played" % pgn in result.stderr,
            "score-epd counts the games", result)


def book_build_names_games_with_an_unplayable_move(tool, work, games, c):
    pgn = os.path.join(work, "games.pgn")
    write(pgn, BAD_MOVE_GAMES)
    book = os.path.join(work, "out.obk")
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check("Cannot play move 5. Kxe8 of game 2 in %s; the game is read up to it" % pgn in result.stderr,
            "book-build names the file, the game and the move", result)
    c.check("1 game of %s read up to a move that cannot be played" % pgn in result.stderr,
            "book-build counts the games", result)
    c.check(result.stdout.startswith("3 games "), "book-build counts every game it read", result)


def book_build_names_why_it_cannot_save(tool, work, games, c):
    pgn = os.path.join(games, "sf-eth.pgn")
    cases = [(os.path.join(work, "missing", "out.obk"), "No such file or directory", None),
             (os.path.join(work, "full.obk"), "File too large", 0)]
    for out, reason, full_past in cases:
        result = run(tool, ["book-build", "--games", "3", out, pgn], disk_full_past=full_past)
        c.refused(result, "cannot save the book to " + out, out)
        c.check(reason in result.stderr, out + ": the system's reason is given", result)
        c.check(not os.path.isfile(out), out + ": no book is left", result)


def position_set_makes_the_folder_of_its_set(tool, work, games, c):
    pgn = os.path.join(work, "Training", "pgn", "CCRL-4040.pgn")
    write(pgn, BAD_MOVE_GAMES)
    result = run(tool, ["position-set", "velkin-ccrl", "--threads", "1"], cwd=work)
    c.check(result.returncode == 0, "a set without its folder: exit 0", result)
    c.check(os.path.isfile(os.path.join(work, "Training", "epd", "velkin-ccrl.epd")), "the set is written", result)
    last = result.stdout.splitlines()[-1] if result.stdout else ""
    c.check(last.startswith("Saved ") and last.endswith(" positions to Training/epd/velkin-ccrl.epd") and
            (result.stdout + result.stderr).count("Saved ") == 1,
            "the result is given once, as the last line of the standard output", result)
# Where the disk fills: after the files of a small export but within General's
# data file.
FULL_AT = 1500


def export_of(nn):
    return {name: read_bytes(os.path.join(nn, name)) for name in sorted(os.listdir(nn))
            if os.path.isfile(os.path.join(nn, name))}


def earlier_general_export(tool, work, c):
    """Exports General under work/root, then changes the EPD's labels so that a
    new export would differ; answers the EPD and the export folder."""
    root = os.path.join(work, "root")
    good = os.path.join(work, "good.epd")
    write(good, "\n".join(EPD_LINES) + "\n")
    c.check(run(tool, ["export-training", root, good, "General"]).returncode == 0, "the earlier export")
    write(good, "\n".join(line.replace("0.500", "0.250") for line in EPD_LINES) + "\n")
    return good, os.path.join(root, "Training", "NN")


def export_training_that_cannot_write_keeps_the_earlier_export(tool, work, games, c):
    good, nn = earlier_general_export(tool, work, c)
    root = os.path.dirname(os.path.dirname(nn))
    earlier = export_of(nn)
    data, labels = os.path.join(nn, "GeneralData.dat"), os.path.join(nn, "GeneralLabels.dat")
    directory_at_labels = {name: data for name, data in earlier.items() if name != "GeneralLabels.dat"}
    blockers = [("a full disk", FULL_AT, data, "File too large", earlier),
                ("a directory at the labels' name", None, labels, "it is a directory", directory_at_labels)]
    for what, full_past, named, reason, kept in blockers:
        if full_past is None:
            os.remove(labels)
            os.makedirs(labels)
        result = run(tool, ["export-training", root, good, "General"], disk_full_past=full_past)
        c.refused(result, named, what)
        c.check(reason in result.stderr, what + ": the system's reason is given", result)
        c.check(export_of(nn) == kept, what + ": the earlier export is left whole", result)
        c.check(not any(temporaries(path) for path in (data, labels)), what + ": no temporary file is left", result)
    not_a_folder = os.path.join(work, "a-file")
    write(not_a_folder, "a file where the root's folder should be")
    result = run(tool, ["export-training", not_a_folder, good, "General"])
    c.refused(result, not_a_folder, "a root that is a file")
    c.check("Not a directory" in result.stderr, "a root that is a file: the system's reason is given", result)


def export_training_refuses_a_net_without_positions(tool, work, games, c):
    good, nn = earlier_general_export(tool, work, c)
    root = os.path.dirname(os.path.dirname(nn))
    for name in ("QueenEndgameStruct.txt", "QueenEndgameData.dat", "QueenEndgameLabels.dat"):
        write(os.path.join(nn, name), "an earlier export of the queen ending net")
    earlier = export_of(nn)
    result = run(tool, ["export-training", root, good, "General", "QueenEndgame"])
    c.refused(result, good, "a net that no position is for")
    c.check("QueenEndgame" in result.stderr, "the net is named", result)
    c.check(export_of(nn) == earlier, "every earlier export is left as it was", result)


def tool_with_shipped_nets(tool, work):
    """The private tool beside the shipped weights file, or None (said) when
    the build has none, so that no net is in force."""
    tool, bin_dir = private_tool(tool, work, True)
    if os.path.exists(os.path.join(bin_dir, "NeuralNets.nwt")):
        return tool
    print("no shipped weights file: no net in force")
    return None


def save_binary_names_the_text_weights_it_refuses(tool, work, games, c):
    tool = tool_with_shipped_nets(tool, work)
    if not tool:
        return
    root = os.path.join(work, "root")
    nn = os.path.join(root, "Training", "NN")
    refused = {"GeneralWeights.txt": ("0.5 " * 1000, "it holds 1000 numbers where the net has"),
               "RookEndgameWeights.txt": ("", "it holds no numbers"),
               "KnightEndgameWeights.txt": (None, "it cannot be read: Is a directory")}
    for name, (text, _) in refused.items():
        if text is None:
            os.makedirs(os.path.join(nn, name))
        else:
            write(os.path.join(nn, name), text)
    out = os.path.join(work, "X.nwt")
    result = run(tool, ["save-binary", root, out])
    c.check(result.returncode == 0, "the others are saved as before", result)
    c.check(result.stdout.endswith("0 nets from %s, 14 in force, 0 without weights: 14 records written to %s\n"
                                   % (root, out)), "the last line is as before", result)
    for name, (_, reason) in refused.items():
        path = os.path.join(root, "Training", "NN", name)
        c.check('"%s" not taken: %s' % (path, reason) in result.stderr, name + " is named with why", result)


def save_binary_names_why_it_cannot_write(tool, work, games, c):
    tool = tool_with_shipped_nets(tool, work)
    if not tool:
        return
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Training", "NN"))
    directory = os.path.join(work, "a-directory.nwt")
    os.makedirs(directory)
    full = os.path.join(work, "full.nwt")
    cases = [(os.path.join(work, "missing", "X.nwt"), "No such file or directory", None),
             (full, "File too large", FULL_AT)]
    for out, reason, full_past in cases:
        result = run(tool, ["save-binary", root, out], disk_full_past=full_past)
        c.refused(result, out, out)
        c.check(reason in result.stderr, out + ": the system's reason is given", result)
        c.check(result.stdout.endswith(": %s is not written\n" % out), out + ": the last line is as before", result)
        c.check('Save 14 nets to "%s" failed: ' % out in result.stderr, out + ": the nets it was to save are counted",
                result)
        c.check(not os.path.isfile(out), out + ": no file is left")
    # A folder at the name is known before any net is saved.
    result = run(tool, ["save-binary", root, directory])
    c.refused(result, directory, directory)
    c.check('cannot write "%s": it is a directory' % directory in result.stderr, "a folder: why is said", result)
    c.check(result.stdout == "" and os.listdir(directory) == [], "a folder: nothing is saved", result)


def openings_names_why_it_cannot_write(tool, work, games, c):
    full = os.path.join(work, "full.epd")
    cases = [(os.path.join(work, "missing", "out.epd"), "No such file or directory", None),
             (full, "File too large", 10)]
    for out, reason, full_past in cases:
        result = run(tool, ["openings", out, "2", "4", "1", "--depth", "1"], disk_full_past=full_past)
        c.refused(result, out, out)
        c.check(reason in result.stderr, out + ": the system's reason is given", result)


def syzygy_without_tables_is_named(tool, work, games, c):
    good = os.path.join(work, "good.epd")
    write(good, "\n".join(EPD_LINES) + "\n")
    empty = os.path.join(work, "no-tables-here")
    os.makedirs(empty)
    result = run(tool, ["score-epd", good, os.path.join(work, "out.epd"), "1", "1", "--syzygy", empty])
    c.check(result.returncode == 0, "the scoring goes on", result)
    c.check("no tablebases found in %s\n" % empty in result.stderr, "the folder without tables is named", result)


CASES = {
    "SaveBinaryKeepsTheFileWhenRootIsMissing": save_binary_keeps_the_file_when_root_is_missing,
    "SaveBinaryWritesNoFileWithoutNets": save_binary_writes_no_file_without_nets,
    "SaveBinaryKeepsTheNetsInForce": save_binary_keeps_the_nets_in_force,
    "FilterEpdKeepsTheOutputForMissingOrEmptyGames": filter_epd_keeps_the_output_for_missing_or_empty_games,
    "ExportTrainingKeepsTheExportForMissingEmptyOrPgnInput":
        export_training_keeps_the_export_for_missing_empty_or_pgn_input,
    "MakeSetChecksInputsTablesAndOutputFirst": make_set_checks_inputs_tables_and_output_first,
    "PositionSetWithoutInputsIsAnError": position_set_without_inputs_is_an_error,
    "ExportTrainingAndLabelErrorSkipBadLabels": export_training_and_label_error_skip_bad_labels,
    "LabelsAreReadWhole": labels_are_read_whole,
    "LabelErrorTakesTheMemoryItsInputNeeds": label_error_takes_the_memory_its_input_needs,
    "ExportThatIsNotWrittenIsNotCalledSaved": export_that_is_not_written_is_not_called_saved,
    "ScoreEpdNamesGamesWithAnUnplayableMove": score_epd_names_games_with_an_unplayable_move,
    "BookBuildNamesGamesWithAnUnplayableMove": book_build_names_games_with_an_unplayable_move,
    "BookBuildNamesWhyItCannotSave": book_build_names_why_it_cannot_save,
    "PositionSetMakesTheFolderOfItsSet": position_set_makes_the_folder_of_its_set,
    "ExportTrainingThatCannotWriteKeepsTheEarlierExport": export_training_that_cannot_write_keeps_the_earlier_export,
    "ExportTrainingRefusesANetWithoutPositions": export_training_refuses_a_net_without_positions,
    "SaveBinaryNamesTheTextWeightsItRefuses": save_binary_names_the_text_weights_it_refuses,
    "SaveBinaryNamesWhyItCannotWrite": save_binary_names_why_it_cannot_write,
    "OpeningsNamesWhyItCannotWrite": openings_names_why_it_cannot_write,
    "SyzygyWithoutTablesIsNamed": syzygy_without_tables_is_named,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_case(CASES, Checks()))
