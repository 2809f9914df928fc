"""The developer tool's runs that fail or are interrupted: a run that finds
too few openings, a command interrupted by a real signal while it works,
while it writes its output or while it waits for another run's turn, two runs
writing one output at once, a lock name that cannot be held, a damaged weights
file or bitbase container beside the tool, outputs at the names of the data
files a run reads and of the tables it probes, text weights that cannot be
taken, a tablebase folder that is not there, and FIFOs and folders at the
names of inputs, tables and the solver's cache files.
A failed or interrupted run exits non-zero, says why, removes what it was
writing and leaves the earlier outputs as they were.

Usage: tool_failure_test.py VELKIN-TOOL CASE [DATA...]
(the bitbase and tablebase cases take the Syzygy tables' folder as their DATA)"""

import fcntl
import os
import re
import shutil
import glob
import signal
import stat
import subprocess
import sys
import time

import tool_checks
from training_tool_test import EPD_LINES, Checks, private_tool, read_bytes, run, temporaries, write

EARLIER = b"the output of an earlier run\n"


def openings_that_finds_too_few_keeps_the_earlier_file(tool, work, c):
    out = os.path.join(work, "openings.epd")
    with open(out, "wb") as f:
        f.write(EARLIER)
    # No opening after one random move scores exactly level at depth 1.
    result = run(tool, ["openings", out, "3", "1", "1", "--depth", "1", "--max-score", "0"])
    c.check(result.returncode == 1, "too few openings: exit 1", result)
    c.check(result.stdout.endswith("0 openings of 3000 random lines\n"), "the last line counts them", result)
    c.check("%s is not written: 0 of 3 openings found" % out in result.stderr, "the file and why are named", result)
    c.check(read_bytes(out) == EARLIER, "the earlier file is left as it was", result)
    c.check(not temporaries(out), "no temporary file is left", result)


def signals_as_in_a_terminal():
    """The tool keeps a signal ignored that it was started to ignore (as a
    test runner in the background may start it)."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
        signal.signal(sig, signal.SIG_DFL)


# Not a signal sent: the tool's standard error, where its progress goes, is a
# pipe whose reader goes away, so that its next progress line meets SIGPIPE.
CLOSED_PIPE = "a closed pipe"


def temporary_of(path, process):
    """The temporary file that a write of path by the process goes to first."""
    return "%s.%d.tmp" % (path, process.pid)


def interrupted(tool, args, outputs, sig):
    """Runs the command until the temporary file of every output is there,
    sends it the signal (or closes its error output) and answers the ended
    run, or None when the temporary files never all showed while it ran."""
    process = subprocess.Popen([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               preexec_fn=signals_as_in_a_terminal)
    deadline = time.monotonic() + 120
    while not all(os.path.exists(temporary_of(path, process)) for path in outputs):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            process.communicate()
            return None
        time.sleep(0.002)
    if sig == CLOSED_PIPE:
        process.stderr.close()
        stdout, stderr = process.stdout.read(), ""
        process.wait(timeout=120)
    else:
        process.send_signal(sig)
        stdout, stderr = process.communicate(timeout=120)
    return subprocess.CompletedProcess(args, process.returncode, stdout, stderr)


def many_positions(work, name, copies):
    path = os.path.join(work, name)
    write(path, "\n".join(EPD_LINES * copies) + "\n")
    return path


def interrupted_runs_remove_what_they_were_writing(tool, work, c):
    nn = os.path.join(work, "root", "Training", "NN")
    export = [os.path.join(nn, "General" + suffix) for suffix in ("Struct.txt", "Data.dat", "Labels.dat")]
    middlegame = EPD_LINES[1]
    big_epd = os.path.join(work, "big.epd")
    # General takes the middlegame position; enough copies for an export of some seconds.
    write(big_epd, (middlegame + "\n") * 150000)
    # A closed terminal (SIGHUP), the quit key (SIGQUIT) and a closed pipe end
    # a run as SIGINT and SIGTERM do.
    runs = [
        ("score-epd", signal.SIGHUP, ["score-epd", many_positions(work, "hup.epd", 100),
                                     os.path.join(work, "hup-scored.epd"), "12", "1"],
         [os.path.join(work, "hup-scored.epd")]),
        ("make-set", signal.SIGQUIT, ["make-set", os.path.join(work, "quit.epd"),
                                      many_positions(work, "quit-in.epd", 100), "--depth", "12", "--threads", "1"],
         [os.path.join(work, "quit.epd")]),
        # More positions than a batch: the progress line of the second batch
        # meets the closed pipe.
        ("make-set", CLOSED_PIPE, ["make-set", os.path.join(work, "piped.epd"),
                                   many_positions(work, "piped-in.epd", 400), "--depth", "4", "--threads", "1"],
         [os.path.join(work, "piped.epd")]),
        ("openings", signal.SIGHUP, ["openings", os.path.join(work, "hup-openings.epd"), "1000", "4", "1",
                                     "--depth", "12"],
         [os.path.join(work, "hup-openings.epd")]),
        ("score-epd", signal.SIGINT, ["score-epd", many_positions(work, "in.epd", 100),
                                      os.path.join(work, "scored.epd"), "12", "1"],
         [os.path.join(work, "scored.epd")]),
        ("make-set", signal.SIGTERM, ["make-set", os.path.join(work, "set.epd"),
                                      many_positions(work, "set-in.epd", 100), "--depth", "12", "--threads", "1"],
         [os.path.join(work, "set.epd")]),
        ("openings", signal.SIGINT, ["openings", os.path.join(work, "openings.epd"), "1000", "4", "1",
                                     "--depth", "12"],
         [os.path.join(work, "openings.epd")]),
        ("export-training", signal.SIGTERM, ["export-training", os.path.join(work, "root"), big_epd, "General"],
         export),
    ]
    for command, sig, args, outputs in runs:
        for path in outputs:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(EARLIER)
        result = interrupted(tool, args, outputs, sig)
        if result is None:
            c.check(False, command + ": its temporary files showed while it ran")
            continue
        ending = signal.SIGPIPE if sig == CLOSED_PIPE else sig
        what = "%s interrupted by %s" % (command, ending.name)
        c.check(result.returncode == 128 + ending.value, what + ": exit %d" % (128 + ending.value), result)
        if sig != CLOSED_PIPE:
            c.check("velkin-tool %s: interrupted by %s" % (command, sig.name) in result.stderr,
                    what + ": said so", result)
        for path in outputs:
            c.check(not temporaries(path), what + ": no temporary file of " + path + " is left", result)
            c.check(read_bytes(path) == EARLIER, what + ": " + path + " is left as it was", result)


def stopped_while_writing(tool, args, out, whole_size):
    """Runs the command over the earlier output until a run is caught (by
    SIGSTOP) while its temporary file of out is there and still well short of
    the whole output, so that a signal sent now lands while the output is
    being written; answers that stopped run, or None when no run was caught."""
    for attempt in range(20):
        write(out, EARLIER.decode())
        process = subprocess.Popen([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   preexec_fn=signals_as_in_a_terminal)
        temporary = temporary_of(out, process)
        deadline = time.monotonic() + 120
        # Looked for without a pause: the write takes milliseconds.
        while not os.path.exists(temporary) and process.poll() is None and time.monotonic() < deadline:
            pass
        process.send_signal(signal.SIGSTOP)
        try:
            written = os.path.getsize(temporary)
        except OSError:
            written = whole_size
        # More than a stream's buffer still to come: the write has not ended.
        if written <= whole_size - 16384:
            return process
        process.send_signal(signal.SIGCONT)
        process.communicate(timeout=120)
    return None


def interrupted_writes_leave_the_earlier_output(tool, work, c, games):
    """A signal that lands while save-binary or book-build writes its output
    ends the run as it ends the others: the temporary file removed, the run
    said to be interrupted, exit 130 or 143, the earlier output whole."""
    root = os.path.join(work, "root")
    os.makedirs(root)
    # The largest book the sample games give: its write takes some milliseconds.
    pgns = [os.path.join(games, name) for name in ("sf-eth.pgn", "sf-eth-frc.pgn")]
    runs = [("save-binary", signal.SIGINT, lambda out: ["save-binary", root, out]),
            ("book-build", signal.SIGTERM, lambda out: ["book-build", "--moves", "30", out, *pgns])]
    for command, sig, args in runs:
        whole = os.path.join(work, command + "-whole")
        c.check(run(tool, args(whole)).returncode == 0, command + " without a signal: exit 0")
        out = os.path.join(work, command + "-out")
        process = stopped_while_writing(tool, args(out), out, os.path.getsize(whole))
        what = "%s interrupted by %s while it writes" % (command, sig.name)
        if process is None:
            c.check(False, what + ": a run was caught while it wrote")
            continue
        process.send_signal(sig)
        process.send_signal(signal.SIGCONT)
        stdout, stderr = process.communicate(timeout=120)
        result = subprocess.CompletedProcess(command, process.returncode, stdout, stderr)
        c.check(result.returncode == 128 + sig.value, what + ": exit %d" % (128 + sig.value), result)
        c.check("velkin-tool %s: interrupted by %s" % (command, sig.name) in stderr, what + ": said so", result)
        c.check("%s is not written: the run was interrupted" % out in stderr, what + ": the output is named", result)
        c.check(read_bytes(out) == EARLIER, what + ": the earlier output is whole", result)
        c.check(not temporaries(out), what + ": no temporary file is left", result)


def at_once(tool, runs):
    """Starts every run before any ends and answers their ended runs."""
    processes = [subprocess.Popen([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for args in runs]
    outputs = [p.communicate(timeout=300) for p in processes]
    return [subprocess.CompletedProcess(args, p.returncode, *output)
            for args, p, output in zip(runs, processes, outputs)]


def runs_writing_one_output_at_once_leave_one_whole_result(tool, work, c):
    """Two runs of a command with the same output started together: each has a
    temporary file of its own, so the output is the whole result of one of
    them, never a mix; an export's three files are all one run's."""
    alone = {}
    for seed in ("1", "2"):
        alone[seed] = os.path.join(work, "alone%s.epd" % seed)
        c.check(run(tool, ["openings", alone[seed], "600", "8", seed, "--depth", "2"]).returncode == 0,
                "openings of seed %s alone" % seed)
    same = os.path.join(work, "same.epd")
    for attempt in range(3):
        results = at_once(tool, [["openings", same, "600", "8", seed, "--depth", "2"] for seed in ("1", "2")])
        for result in results:
            c.check(result.returncode == 0, "openings at once: exit 0", result)
        c.check(read_bytes(same) in (read_bytes(alone["1"]), read_bytes(alone["2"])),
                "openings at once: the file is one run's whole result")
        c.check(not temporaries(same), "openings at once: no temporary file is left")

    middlegames = [line for line in EPD_LINES if "KQkq" in line]
    epds = {}
    for name, label in (("a", "0.500"), ("b", "0.125")):
        epds[name] = os.path.join(work, name + ".epd")
        write(epds[name], "\n".join(line.replace("0.500", label) for line in middlegames * 20000) + "\n")
    exports = {}
    for name, epd in epds.items():
        root = os.path.join(work, "alone-" + name)
        c.check(run(tool, ["export-training", root, epd, "General"]).returncode == 0, "export %s alone" % name)
        exports[name] = export_files(os.path.join(root, "Training", "NN"))
    root = os.path.join(work, "root")
    nn = os.path.join(root, "Training", "NN")
    for attempt in range(3):
        results = at_once(tool, [["export-training", root, epd, "General"] for epd in epds.values()])
        for result in results:
            c.check(result.returncode == 0, "exports at once: exit 0", result)
        c.check(export_files(nn) in exports.values(), "exports at once: the export is all one run's")
        c.check(sorted(os.listdir(nn)) == ["GeneralData.dat", "GeneralLabels.dat", "GeneralStruct.txt"],
                "exports at once: no other file is left", result)


def export_files(nn):
    return {name: read_bytes(os.path.join(nn, name)) for name in sorted(os.listdir(nn))}


def interrupted_bitbase_generate_keeps_the_container(tool, work, c):
    """The shipped container under a run that makes every ending: interrupted
    once its first ending is made, the container is left whole; a folder at
    its name is refused at once with the reason."""
    tool, bin_dir = private_tool(tool, work, False)
    shipped = os.path.join(bin_dir, "EndgameBitbases.egb")
    if not os.path.exists(shipped):
        print("no shipped bitbase container")
        return
    container = os.path.join(work, "copy.egb")
    shutil.copy(shipped, container)
    environment = {name: value for name, value in os.environ.items() if name != "VELKIN_SOLVER_CACHE"}
    for sig in (signal.SIGINT, signal.SIGTERM):
        process = subprocess.Popen([tool, "bitbase-generate", container], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=environment,
                                   preexec_fn=signals_as_in_a_terminal)
        first = process.stdout.readline()
        process.send_signal(sig)
        stdout, stderr = process.communicate(timeout=120)
        result = subprocess.CompletedProcess([], process.returncode, first + stdout, stderr)
        what = "bitbase-generate interrupted by %s" % sig.name
        c.check(first.startswith("KPK: "), what + ": after its first ending", result)
        c.check(result.returncode == 128 + sig.value, what + ": exit %d" % (128 + sig.value), result)
        c.check("%s is not written: the run was interrupted" % container in stderr, what + ": said so", result)
        c.check(read_bytes(container) == read_bytes(shipped), what + ": the container is left whole", result)
        c.check(not temporaries(container), what + ": no temporary file is left", result)
    folder = os.path.join(work, "a-folder")
    os.makedirs(folder)
    result = run(tool, ["bitbase-generate", folder, "KPK"], timeout=20)
    c.refused(result, folder, "a folder")
    c.check('cannot write "%s": it is a directory' % folder in result.stderr, "a folder: the reason is given", result)


GAMES = '[Event "x"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n'


def an_output_named_as_an_input_is_refused(tool, work, c):
    """An output that is one of the inputs, by the same name, another path, a
    link or a hard link, is refused naming both, and the input stays; a
    position file may still be rescored in place, and save-binary may still
    replace the weights file in force, which it reads whole first."""
    games = os.path.join(work, "in.pgn")
    write(games, GAMES)
    other_path = os.path.join(work, ".", "in.pgn")
    link = os.path.join(work, "link.pgn")
    os.symlink(games, link)
    hard = os.path.join(work, "hard.pgn")
    os.link(games, hard)
    root = os.path.join(work, "root")
    export_data = os.path.join(root, "Training", "NN", "GeneralData.dat")
    write(export_data, "\n".join(EPD_LINES) + "\n")
    text_weights = os.path.join(root, "Training", "NN", "RookEndgameWeights.txt")
    write(text_weights, "0.5 " * 10)
    cases = [(["make-set", games, games, "--qsearch-only"], games),
             (["make-set", other_path, os.path.join(work, "more.epd"), games, "--qsearch-only"], other_path),
             (["filter-epd", "General", link, games], link),
             (["book-build", hard, games], hard),
             (["book-build", "--games", "5", games, games], games),
             (["score-epd", games, games, "1", "1"], games),
             (["export-training", root, export_data, "General"], export_data),
             (["save-binary", root, text_weights], text_weights)]
    write(os.path.join(work, "more.epd"), EPD_LINES[0] + "\n")
    for args, output in cases:
        the_input = {"export-training": export_data, "save-binary": text_weights}.get(args[0], games)
        before = read_bytes(the_input)
        result = run(tool, args)
        what = " ".join(args[:2])
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check("the output %s is the input %s: refused, nothing is written" % (output, the_input) in result.stderr,
                what + ": both are named", result)
        c.check(read_bytes(the_input) == before, what + ": the input is left as it was", result)
    positions = os.path.join(work, "in.epd")
    write(positions, "\n".join(EPD_LINES) + "\n")
    result = run(tool, ["score-epd", positions, positions, "1", "1"])
    c.check(result.returncode == 0, "score-epd rescores a position file in place", result)
    c.check(len(read_bytes(positions).splitlines()) == len(EPD_LINES), "every position is rescored", result)


def book_build_that_saves_nothing_keeps_the_earlier_book(tool, work, c):
    """A build that gives no position to save, for games that cannot be
    played, moves that are not taken or a filter that none passes, keeps the
    earlier book and says why."""
    book = os.path.join(work, "old.obk")
    earlier = bytes(range(10)) * 3
    with open(book, "wb") as f:
        f.write(earlier)
    games = os.path.join(work, "games.pgn")
    write(games, GAMES * 2)
    unplayable = os.path.join(work, "unplayable.pgn")
    write(unplayable, '[Event "x"]\n[Result "1-0"]\n\n1. e5 e4 1-0\n\n' * 2)
    cases = [([unplayable], "the 2 games gave no book position (moves 1 to 10 of each game are taken)"),
             (["--first-move", "30", games], "the 2 games gave no book position (moves 30 to 10 of each game are taken)"),
             (["--min-games", "5", games], "none of the 6 positions passes the save filter")]
    for args, why in cases:
        options, inputs = args[:-1], args[-1:]
        result = run(tool, ["book-build", *options, book, *inputs])
        what = "book-build " + " ".join(args[:-1] or [os.path.basename(inputs[0])])
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check("%s is not written: %s\n" % (book, why) in result.stderr, what + ": the book and why are named", result)
        c.check(result.stdout.endswith(" 0 saved\n"), what + ": the last line counts none saved", result)
        c.check(read_bytes(book) == earlier, what + ": the earlier book is kept", result)
        c.check(not temporaries(book), what + ": no temporary file is left", result)


def damaged_weights_file(tool, work):
    """The private tool beside the shipped weights file cut to 1,000,000
    bytes; None (said) when the build has no weights file that long."""
    tool, bin_dir = private_tool(tool, work, True)
    nets = os.path.join(bin_dir, "NeuralNets.nwt")
    if not os.path.exists(nets) or os.path.getsize(nets) <= 1000000:
        print("no shipped weights file longer than 1,000,000 bytes")
        return None, None
    os.truncate(nets, 1000000)
    return tool, nets


def commands_name_a_damaged_weights_file(tool, work, c):
    tool, nets = damaged_weights_file(tool, work)
    if not tool:
        return
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Training", "NN"))
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    fen = "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8"
    damaged = "%s is damaged: cut short after " % nets
    commands = [["save-binary", root, os.path.join(work, "X.nwt")],
                ["eval", fen],
                ["search", "1", fen],
                ["score-epd", epd, os.path.join(work, "out.epd"), "1", "1"]]
    for args in commands:
        result = run(tool, args)
        # The damaged file is named as start-up names it; what could be read
        # from it is still used, as start-up uses it.
        c.check(result.returncode == 0, args[0] + ": runs on with the nets that were read", result)
        c.check(damaged in result.stderr, args[0] + ": the file and its fault are named", result)
    result = run(tool, ["save-binary", root, os.path.join(work, "X.nwt")])
    c.check(" without weights: 14 records written to " in result.stdout,
            "save-binary: the nets without weights are counted", result)


def damaged_container_case(work, tool, name, make):
    """A private tool with its bitbase container damaged one way."""
    tool, bin_dir = private_tool(tool, os.path.join(work, name), True)
    container = os.path.join(bin_dir, "EndgameBitbases.egb")
    if make is not None:
        make(container)
    return tool, container


def cut_to_half(path):
    os.truncate(path, os.path.getsize(path) // 2)


def replaced_by(make):
    def replace(path):
        os.remove(path)
        make(path)
    return replace


def commands_name_a_damaged_bitbase_container(tool, work, c):
    """A container beside the tool that is there but cannot be used is named
    by every command that evaluates, as start-up names it; the run goes on
    without the bitbases, and none waits on a FIFO."""
    if not os.path.exists(os.path.join(os.path.dirname(tool), "EndgameBitbases.egb")):
        print("no shipped bitbase container")
        return
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    kpk = "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"
    kinds = [("cut short", cut_to_half, "is damaged: cut short inside entry "),
             ("a FIFO", replaced_by(os.mkfifo), "is not a regular file"),
             ("a folder", replaced_by(os.makedirs), "is a directory")]
    commands = [["eval", kpk],
                ["search", "1", kpk],
                ["make-set", os.path.join(work, "set.epd"), epd, "--depth", "1", "--threads", "1"],
                ["score-epd", epd, os.path.join(work, "scored.epd"), "1", "1"],
                ["label-error", epd]]
    for number, (what, make, fault) in enumerate(kinds):
        damaged, container = damaged_container_case(work, tool, "case%d" % number, make)
        for args in commands:
            label = "%s with a container %s" % (args[0], what)
            try:
                result = run(damaged, args, timeout=60)
            except subprocess.TimeoutExpired:
                c.check(False, label + ": answers at once")
                continue
            c.check(result.returncode == 0, label + ": runs on without the bitbases", result)
            c.check("%s %s" % (container, fault) in result.stderr, label + ": the file and its fault are named",
                    result)
    whole, _ = damaged_container_case(work, tool, "whole", None)
    result = run(whole, ["eval", kpk])
    c.check(result.stdout == "path bitbase\n0\n" and result.stderr == "",
            "eval with the whole container: the bitbase answers, nothing is named", result)


def data_files_the_run_reads_are_inputs(tool, work, c):
    """The nets, their text weights in force and the bitbases beside the tool
    are inputs of the runs that read them: an output at one of their names is
    refused, naming both, and the file stays; save-binary may still replace
    the weights file in force, which it reads whole first."""
    tool, bin_dir = private_tool(tool, work, True)
    nets = os.path.join(bin_dir, "NeuralNets.nwt")
    bitbases = os.path.join(bin_dir, "EndgameBitbases.egb")
    text_weights = os.path.join(bin_dir, "Training", "NN", "RookEndgameWeights.txt")
    write(text_weights, "0.5\n")
    if not os.path.exists(nets) or not os.path.exists(bitbases):
        print("no shipped weights file or bitbase container")
        return
    games = os.path.join(bin_dir, "games.pgn")
    write(games, GAMES)
    epd = os.path.join(bin_dir, "x.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Training", "NN"))
    # Relative names, as a user in the tool's folder gives them.
    cases = [(["make-set", "NeuralNets.nwt", "games.pgn", "--depth", "1"], "NeuralNets.nwt", nets),
             (["score-epd", "x.epd", "EndgameBitbases.egb", "1", "1"], "EndgameBitbases.egb", bitbases),
             (["make-set", "Training/NN/RookEndgameWeights.txt", "x.epd", "--qsearch-only"],
              "Training/NN/RookEndgameWeights.txt", text_weights),
             (["filter-epd", "General", "EndgameBitbases.egb", "games.pgn"], "EndgameBitbases.egb", bitbases),
             (["openings", "EndgameBitbases.egb", "1", "1", "1", "--depth", "1"], "EndgameBitbases.egb", bitbases),
             (["save-binary", root, "EndgameBitbases.egb"], "EndgameBitbases.egb", bitbases)]
    for args, output, data_file in cases:
        before = read_bytes(data_file)
        result = run(tool, args, cwd=bin_dir)
        what = " ".join(args[:2]) + " " + output
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check("the output %s is the input %s: refused, nothing is written" % (output, data_file) in result.stderr,
                what + ": both are named", result)
        c.check(read_bytes(data_file) == before, what + ": the data file is left as it was", result)
    result = run(tool, ["save-binary", root, "NeuralNets.nwt"], cwd=bin_dir)
    c.check(result.returncode == 0, "save-binary may replace the weights file in force", result)


def net_eval_names_the_text_weights_it_refuses(tool, work, c):
    """Text weights that are there but cannot be taken (a FIFO, a folder, a
    device, an empty file, one without read access) are named with the reason,
    at once; a missing file is simply not there."""
    def unreadable(path):
        write(path, "0.5\n")
        os.chmod(path, 0)
    kinds = [("a FIFO", os.mkfifo, "it is not a regular file"),
             ("a folder", os.makedirs, "it cannot be read: Is a directory"),
             ("a device", lambda path: os.symlink("/dev/null", path), "it is not a regular file"),
             ("an empty file", lambda path: write(path, ""), "it holds no numbers"),
             ("missing", lambda path: None, None)]
    # The superuser reads a file without read access.
    if os.geteuid() != 0:
        kinds.append(("a file without read access", unreadable, "it cannot be read: Permission denied"))
    for number, (what, make, reason) in enumerate(kinds):
        root = os.path.join(work, "root%d" % number)
        nn = os.path.join(root, "Training", "NN")
        os.makedirs(nn)
        weights = os.path.join(nn, "RookEndgameWeights.txt")
        make(weights)
        try:
            result = subprocess.run([tool, "net-eval", root, "RookEndgame"], input=FEN + "\n", capture_output=True,
                                    text=True, timeout=60)
        except subprocess.TimeoutExpired:
            c.check(False, "net-eval with %s: answers at once" % what)
            continue
        c.check(result.returncode == 1, "net-eval with %s: exit 1" % what, result)
        c.check("no text weights for RookEndgame under %s\n" % root in result.stderr,
                "net-eval with %s: no text weights" % what, result)
        if reason is None:
            c.check(weights not in result.stderr, "net-eval with %s: no file is named" % what, result)
        else:
            c.check('Text weights "%s" not taken: %s\n' % (weights, reason) in result.stderr,
                    "net-eval with %s: the file and the reason are named" % what, result)


def probe_of_a_missing_folder_is_an_error(tool, work, c):
    missing = os.path.join(work, "no-such-folder")
    result = run(tool, ["probe", missing, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"])
    c.refused(result, missing, "a missing tablebase folder")
    c.check("no tablebase directory %s\n" % missing in result.stderr, "the folder is said to be missing", result)
    c.check("no result" not in result.stdout, "no probe result is given", result)


def inputs_that_cannot_be_read_are_named_with_the_reason(tool, work, c):
    """A FIFO in an input's place would hold the tool until something writes
    to it; a missing input, a folder and a FIFO are each refused at once."""
    fifo = os.path.join(work, "fifo.epd")
    os.mkfifo(fifo)
    kinds = [(os.path.join(work, "missing.epd"), "No such file or directory"), (work, "it is a directory"),
             (fifo, "it is not a regular file")]
    out = os.path.join(work, "out")
    for path, reason in kinds:
        for args in (["score-epd", path, out + ".epd", "1", "1"], ["label-error", path],
                     ["export-training", work, path, "General"], ["book-build", out + ".obk", path],
                     ["filter-epd", "General", out + ".epd", path]):
            try:
                result = run(tool, args, timeout=20)
            except subprocess.TimeoutExpired:
                c.check(False, "%s of %s answers at once" % (args[0], reason))
                continue
            c.check(result.returncode == 1, "%s of %s: exit 1" % (args[0], reason), result)
            c.check("cannot read %s: %s\n" % (path, reason) in result.stderr,
                    "%s of %s: the path and the reason are named" % (args[0], reason), result)
    c.check(not any(os.path.exists(out + suffix) for suffix in (".epd", ".obk")), "nothing is written")


def position_set_names_a_games_file_that_cannot_be_read(tool, work, c):
    """A built-in set may miss some of its inputs, but a FIFO or a folder at
    an input's name is named with the reason and refused before the set's
    output is made, whether a games file stands beside it or none does."""
    games = "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n"
    cases = [("a FIFO alone", os.mkfifo, False, "it is not a regular file"),
             ("a folder alone", os.makedirs, False, "it is a directory"),
             ("a FIFO beside a games file", os.mkfifo, True, "it is not a regular file")]
    for what, make, beside, reason in cases:
        folder = os.path.join(work, what.replace(" ", "-"))
        pgn = os.path.join(folder, "Training", "pgn")
        os.makedirs(pgn)
        if beside:
            write(os.path.join(pgn, "posGen.pgn"), games)
        make(os.path.join(pgn, "posGen2.pgn"))
        try:
            result = run(tool, ["position-set", "velkin-standard5", "--force", "--threads", "1"], cwd=folder,
                         timeout=20)
        except subprocess.TimeoutExpired:
            c.check(False, "position-set with %s among its games answers at once" % what)
            continue
        c.check(result.returncode == 1, "position-set with %s: exit 1" % what, result)
        c.check("cannot read Training/pgn/posGen2.pgn: %s\n" % reason in result.stderr,
                "position-set with %s: it is named with the reason" % what, result)
        c.check("no input of" not in result.stderr, "position-set with %s: not called missing" % what, result)
        epd = os.path.join(folder, "Training", "epd")
        c.check(not os.path.exists(epd) or not os.listdir(epd), "position-set with %s: nothing is made" % what,
                result)


def catches(pid, sig):
    """Whether the process has its own handler for the signal (Linux)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16) & (1 << (sig.value - 1)) != 0
    return False


def ended_by(process, sig, command, timeout):
    """Sends the signal and answers the ended run; None, with the run killed,
    when it goes on for longer than timeout seconds."""
    process.send_signal(sig)
    try:
        stdout, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def runs_waiting_for_a_fifo_output_end_at_the_first_interrupt(tool, work, c):
    """A FIFO output without a reader holds the run until one comes, as a
    redirection would; the first SIGINT or SIGTERM ends that wait and the run.
    Every writing command catches the signals before it opens its output."""
    epd = many_positions(work, "in.epd", 1)
    pgn = os.path.join(work, "games.pgn")
    write(pgn, GAMES)
    root = os.path.join(work, "root")
    os.makedirs(root)
    for number, (sig, args) in enumerate((
            (signal.SIGINT, ["openings", "OUT", "2", "4", "1", "--depth", "1"]),
            (signal.SIGTERM, ["make-set", "OUT", epd, "--depth", "1", "--threads", "1"]),
            (signal.SIGINT, ["save-binary", root, "OUT"]),
            (signal.SIGTERM, ["book-build", "OUT", pgn]),
            (signal.SIGINT, ["bitbase-generate", "OUT", "KPK"]))):
        fifo = os.path.join(work, "%d-%s.out" % (number, sig.name))
        os.mkfifo(fifo)
        command = [tool] + [fifo if a == "OUT" else a for a in args]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   preexec_fn=signals_as_in_a_terminal)
        what = "%s to a FIFO without a reader, %s" % (args[0], sig.name)
        # The signal is sent once the tool catches it, not before.
        deadline = time.monotonic() + 120
        while process.poll() is None and not catches(process.pid, sig) and time.monotonic() < deadline:
            time.sleep(0.01)
        result = ended_by(process, sig, command, 20)
        if result is None:
            c.check(False, what + ": the first signal ends the run")
            continue
        c.check(result.returncode == 128 + sig.value, what + ": exit %d" % (128 + sig.value), result)
        c.check("velkin-tool %s: interrupted by %s" % (args[0], sig.name) in result.stderr, what + ": said so", result)
        c.check(not [n for n in os.listdir(work) if n.endswith(".tmp")], what + ": no temporary file is left", result)


def export_outputs(root):
    """The three files of an export of General under root, each holding an
    earlier run's output."""
    nn = os.path.join(root, "Training", "NN")
    os.makedirs(nn, exist_ok=True)
    outputs = [os.path.join(nn, "General" + suffix) for suffix in ("Struct.txt", "Data.dat", "Labels.dat")]
    for path in outputs:
        with open(path, "wb") as f:
            f.write(EARLIER)
    return outputs


def exports_waiting_for_their_turn_end_at_the_first_interrupt(tool, work, c):
    """An export whose files another run is committing (the test holds their
    lock) waits for its turn; the first SIGINT or SIGTERM ends that wait and
    the run at once, with the earlier files and the other run's lock as they
    were and no temporary file left."""
    epd = many_positions(work, "in.epd", 1)
    for sig in (signal.SIGINT, signal.SIGTERM):
        root = os.path.join(work, sig.name)
        outputs = export_outputs(root)
        lock = outputs[0] + ".lock"
        what = "export-training waiting for another run's turn, %s" % sig.name
        with open(lock, "w") as held:
            held.write("another run's lock\n")
            held.flush()
            fcntl.flock(held, fcntl.LOCK_EX)
            command = [tool, "export-training", root, epd, "General"]
            process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                       preexec_fn=signals_as_in_a_terminal)
            # Its temporary files are there from its start; the few positions
            # are written long before this pause ends, and it waits.
            deadline = time.monotonic() + 120
            while process.poll() is None and time.monotonic() < deadline and not (
                    catches(process.pid, sig) and all(os.path.exists(temporary_of(p, process)) for p in outputs)):
                time.sleep(0.01)
            time.sleep(0.5)
            c.check(process.poll() is None, what + ": the run waits")
            # Another run's turn would end only after 30 seconds.
            result = ended_by(process, sig, command, 10)
        if result is None:
            c.check(False, what + ": the first signal ends the run")
            continue
        c.check(result.returncode == 128 + sig.value, what + ": exit %d" % (128 + sig.value), result)
        c.check("velkin-tool export-training: interrupted by %s" % sig.name in result.stderr, what + ": said so",
                result)
        for path in outputs:
            c.check(read_bytes(path) == EARLIER, what + ": " + path + " is left as it was", result)
            c.check(not temporaries(path), what + ": no temporary file of " + path + " is left", result)
        c.check(read_bytes(lock) == b"another run's lock\n", what + ": the other run's lock stays", result)
        c.check(not [n for n in os.listdir(os.path.dirname(lock)) if n.endswith(".old")],
                what + ": no backup file is left", result)


def a_lock_that_cannot_be_made_is_refused_at_once(tool, work, c):
    """What stands at the lock's name of an export and cannot be held (a link
    that leads to nothing, a folder) is named with the reason at once, and
    stays as it is, with the earlier files."""
    epd = many_positions(work, "in.epd", 1)
    cases = [("a link to nothing", lambda path: os.symlink(os.path.join(work, "nowhere"), path), os.path.islink,
              "No such file or directory"),
             ("a folder", os.makedirs, os.path.isdir, "Is a directory")]
    for number, (what, make, stays, reason) in enumerate(cases):
        root = os.path.join(work, "root%d" % number)
        outputs = export_outputs(root)
        lock = outputs[0] + ".lock"
        make(lock)
        try:
            result = run(tool, ["export-training", root, epd, "General"], timeout=20)
        except subprocess.TimeoutExpired:
            c.check(False, what + " at the lock's name: the run ends at once")
            continue
        c.check(result.returncode == 1, what + " at the lock's name: exit 1", result)
        c.check('cannot make the lock "%s": %s' % (lock, reason) in result.stderr,
                what + ": the lock and the reason are named", result)
        c.check(stays(lock), what + ": it stays", result)
        if os.path.islink(lock):
            c.check(os.readlink(lock) == os.path.join(work, "nowhere") and not os.path.exists(lock),
                    what + ": the link is left as it was", result)
        for path in outputs:
            c.check(read_bytes(path) == EARLIER, what + ": " + path + " is left as it was", result)
            c.check(not temporaries(path), what + ": no temporary file of " + path + " is left", result)


def export_to_a_folder_that_cannot_be_made_says_why(tool, work, c):
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    blocker = os.path.join(work, "file")
    write(blocker, "a file where the root's folder should be\n")
    result = run(tool, ["export-training", os.path.join(blocker, "root"), epd, "General"])
    c.check(result.returncode == 1, "exit 1", result)
    c.check("cannot create %s/Training/NN/: Not a directory" % os.path.join(blocker, "root") in result.stderr,
            "the folder and the system's reason are named", result)


# Values on the command line are read whole and in range, as numbers in files
# are; a refused value is named with what it was for, before the usage line.
FEN = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"


def refused_values_are_named(tool, work, c):
    out = os.path.join(work, "out")
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    cases = [
        (["perft", "", FEN], 'DEPTH ""'),
        (["perft", "5x", FEN], 'DEPTH "5x"'),
        (["perft", " 3", FEN], 'DEPTH " 3"'),
        (["divide", "0", FEN], 'DEPTH "0"'),
        (["search", "9223372036854775808", FEN], 'DEPTH "9223372036854775808"'),
        (["search", "101", FEN], 'DEPTH "101"'),
        (["make-set", out + ".epd", epd, "--weight", "0x0.8"], '--weight "0x0.8"'),
        (["make-set", out + ".epd", epd, "--depth", "2.5"], '--depth "2.5"'),
        (["make-set", out + ".epd", epd, "--seed", "-1"], '--seed "-1"'),
        (["make-set", out + ".epd", epd, "--no-such-option", "1"], "unknown option --no-such-option"),
        (["make-set", out + ".epd", epd, "--depth"], "--depth needs a value"),
        (["score-epd", epd, out + ".epd", "1", "0"], 'THREADS "0"'),
        (["score-epd", epd, out + ".epd", "1", "1", out], "unexpected argument " + out),
        (["openings", out + ".epd", "2", "4x", "1"], 'PLIES "4x"'),
        (["openings", out + ".epd", "2", "4", "1", "--max-score", "1e9"], '--max-score "1e9"'),
        (["book-build", "--moves", "31", out + ".obk", epd], '--moves "31"'),
        (["book-build", "--white-percent", "0x10", out + ".obk", epd], '--white-percent "0x10"'),
        (["bitbase-generate", out + ".egb", "KXK"], "no ending KXK"),
    ]
    for args, named in cases:
        what = " ".join(repr(a) for a in args).replace(work, "WORK")
        try:
            result = run(tool, args, timeout=60)
        except subprocess.TimeoutExpired:
            c.check(False, what + ": refused at once")
            continue
        c.check(result.returncode == 2, what + ": exit 2", result)
        c.check(named in result.stderr, what + ": " + named + " is named", result)
        c.check("usage: velkin-tool " + args[0] in result.stderr, what + ": the usage line follows", result)
        c.check(result.stdout == "", what + ": nothing is run", result)
    c.check(not any(os.path.exists(out + suffix) for suffix in (".epd", ".obk", ".egb")), "nothing is written")


def empty_tablebase_folder_names_are_missing_folders(tool, work, c):
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    for args, folders in ((["probe", "", FEN], ""), (["probe", ";", FEN], ";"),
                          (["score-epd", epd, os.path.join(work, "out.epd"), "1", "1", "--syzygy", ""], "")):
        result = run(tool, args)
        what = "%s with the folders %r" % (args[0], folders)
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check('no tablebase directory named in "%s"' % folders in result.stderr, what + ": said so", result)
        c.check("no result" not in result.stdout, what + ": no probe result is given", result)
    c.check(not os.path.exists(os.path.join(work, "out.epd")), "nothing is scored")


def book_moves_of_a_file_that_is_not_a_book_fails(tool, work, c):
    games = os.path.join(work, "games.pgn")
    write(games, '[Event "x"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n')
    book = os.path.join(work, "good.obk")
    c.check(run(tool, ["book-build", book, games]).returncode == 0, "a book is built")
    with open(book, "rb") as f:
        records = f.read()
    text = os.path.join(work, "text.obk")
    write(text, "not a book at all\n")
    cut = os.path.join(work, "cut.obk")
    with open(cut, "wb") as f:
        f.write(records + records[:3])
    start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    result = run(tool, ["book-moves", book, start])
    c.check(result.returncode == 0 and result.stdout.endswith("\n1 book moves\n"), "the whole book: exit 0", result)
    for path, problem in ((text, "8 bytes after the last whole record"), (cut, "3 bytes after the last whole record")):
        result = run(tool, ["book-moves", path, start])
        c.check(result.returncode == 1, path + ": exit 1", result)
        c.check("%s is damaged: %s" % (path, problem) in result.stdout, path + ": the fault is named", result)
    dangling = os.path.join(work, "dangling.obk")
    os.symlink(os.path.join(work, "moved.obk"), dangling)
    result = run(tool, ["book-moves", dangling, start])
    c.check(result.returncode == 1, "a link to nothing: exit 1", result)
    c.check("cannot read %s: it is a link to %s, which is not there\n" % (dangling, os.path.join(work, "moved.obk"))
            in result.stderr, "a link to nothing: the link and its missing target are named", result)


def bitbase_verify_checks_its_numbers_and_folders(tool, work, c, tables):
    bitbases = os.path.dirname(tool)
    samples = [("5x", True), ("abc", True), ("-1", True), ("", True), ("2.5", True), ("1e30", True),
               ("0x10", True), ("200", False)]
    for text, refused in samples:
        args = ["bitbase-verify", bitbases, tables, text]
        try:
            result = run(tool, args, timeout=120)
        except subprocess.TimeoutExpired:
            c.check(False, "SAMPLES %r: refused at once" % text)
            continue
        if refused:
            c.check(result.returncode == 2, "SAMPLES %r: exit 2" % text, result)
            c.check('SAMPLES "%s" is not a whole number from 0 to ' % text in result.stderr,
                    "SAMPLES %r: the value is named" % text, result)
        else:
            c.check(result.returncode == 0, "SAMPLES %r: exit 0" % text, result)
            # Samples that fall on an index of no legal position are passed over.
            kpk = re.search(r"^KPK: (\d+) positions, \1 agree,", result.stdout, re.M)
            c.check(kpk is not None and 0 < int(kpk.group(1)) <= 200, "SAMPLES %r: as many positions or fewer" % text,
                    result)
    missing = os.path.join(work, "missing")
    no_tables = os.path.join(work, "no-tables")
    os.makedirs(no_tables)
    folders = [(missing, tables, "no directory " + missing),
               (no_tables, tables, "cannot read %s/EndgameBitbases.egb: No such file or directory" % no_tables),
               (bitbases, missing, "no tablebase directory " + missing),
               (bitbases, no_tables, "nothing compared: no position had an answer from both "
                                     "%s/EndgameBitbases.egb and the tables of %s" % (bitbases, no_tables))]
    for egb_dir, syzygy_dir, said in folders:
        result = run(tool, ["bitbase-verify", egb_dir, syzygy_dir, "50"])
        what = "bitbase-verify %s %s" % (egb_dir.replace(work, "WORK"), syzygy_dir.replace(work, "WORK"))
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check(said in result.stderr, what + ": " + said, result)


def solver_cache_files_that_cannot_be_used_are_passed_over(tool, work, c):
    """A cache file of the solver that cannot be used (a FIFO, a link to one,
    a folder, a file cut short) is named and passed over: the ending is solved
    as without it and no run waits on a FIFO. What the user put there stays,
    but for a file cut short, which the solved table replaces; a table is
    written to the cache whole, with no temporary file left."""
    cache = os.path.join(work, "cache")
    values = os.path.join(cache, "KPvK.values")
    elsewhere = os.path.join(work, "elsewhere.fifo")
    os.mkfifo(elsewhere)
    whole = 2 * 64 ** 3  # KPvK: three men and the side to move
    kinds = [("a FIFO", os.mkfifo, "is not a regular file", lambda: stat.S_ISFIFO(os.lstat(values).st_mode)),
             ("a link to a FIFO", lambda path: os.symlink(elsewhere, path), "is not a regular file",
              lambda: os.path.islink(values) and stat.S_ISFIFO(os.stat(values).st_mode)),
             ("a folder", os.makedirs, "is a directory", lambda: os.path.isdir(values)),
             ("a file cut short", lambda path: write(path, "x" * 100),
              "is damaged: 100 bytes, not the %d of its table" % whole, lambda: os.path.getsize(values) == whole)]
    environment = dict(os.environ, VELKIN_SOLVER_CACHE=cache)
    out = os.path.join(work, "out.egb")
    for what, make, reason, stays in kinds:
        for args in (["bitbase-generate", out, "KPK"], ["bitbase-consistency", "KPK"]):
            shutil.rmtree(cache, ignore_errors=True)
            os.makedirs(cache)
            make(values)
            label = "%s with %s in the cache" % (args[0], what)
            try:
                result = subprocess.run([tool, *args], capture_output=True, text=True, timeout=60, env=environment)
            except subprocess.TimeoutExpired:
                c.check(False, label + ": ends at once")
                continue
            c.check(result.returncode == 0, label + ": exit 0", result)
            c.check("the solver's cache file is passed over: %s %s\n" % (values, reason) in result.stderr,
                    label + ": named with the reason", result)
            c.check(stays(), label + ": what stands there afterwards", result)
            c.check(not glob.glob(os.path.join(work, "**", "*.tmp"), recursive=True),
                    label + ": no temporary file is left", result)
    shutil.rmtree(cache)
    os.makedirs(cache)
    result = subprocess.run([tool, "bitbase-consistency", "KPK"], capture_output=True, text=True, timeout=60,
                            env=environment)
    c.check(result.returncode == 0 and result.stderr == "", "a cache without the table: solved in silence", result)
    c.check(os.listdir(cache) == ["KPvK.values"] and os.path.getsize(values) == whole,
            "a cache without the table: the table is written whole, alone", result)


def tablebase_files_that_are_not_files_are_named(tool, work, c, tables):
    """A FIFO at a table's name is named as an incomplete table is, at once,
    by every command that takes tables; the other tables are still used."""
    folder = os.path.join(work, "tables")
    os.makedirs(folder)
    for name in ("KPvK.rtbw", "KPvK.rtbz", "KRvK.rtbw"):
        os.symlink(os.path.join(tables, name), os.path.join(folder, name))
    for name in ("KQvK.rtbw", "KRvK.rtbz"):
        os.mkfifo(os.path.join(folder, name))
    not_files = ["KQvK.rtbw", "KRvK.rtbz", "KNvK.rtbw"]
    os.makedirs(os.path.join(folder, "KNvK.rtbw"))
    # The superuser reads a file without read access.
    if os.geteuid() != 0:
        shutil.copy(os.path.join(tables, "KPvK.rtbw"), os.path.join(folder, "KBvK.rtbw"))
        os.chmod(os.path.join(folder, "KBvK.rtbw"), 0)
        not_files.append("KBvK.rtbw")
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    commands = [["probe", folder, "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"],
                ["score-epd", epd, os.path.join(work, "out.epd"), "1", "1", "--syzygy", folder],
                ["bitbase-verify", os.path.dirname(tool), folder, "50"]]
    for args in commands:
        try:
            result = run(tool, args, timeout=120)
        except subprocess.TimeoutExpired:
            c.check(False, args[0] + ": answers at once")
            continue
        c.check(result.returncode == 0, args[0] + ": exit 0", result)
        for name in not_files:
            line = "Incomplete tablebase file %s" % name
            c.check(result.stderr.count(line + "\n") == 1, "%s: %s is named" % (args[0], name), result)
            c.check(line not in result.stdout, "%s: %s is named once" % (args[0], name), result)
    result = run(tool, ["probe", folder, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"])
    c.check(result.stdout.endswith("move e1d2\nwdl 2 dtz 9\n"), "probe: the tables beside the FIFOs answer", result)


def tablebase_files_of_the_scoring_are_inputs(tool, work, c, tables):
    """The tables of --syzygy are read by the scoring: an output that is one of
    them (by its name, or by a link to it; a W or a Z table, in any folder of
    the list) is refused, naming both, and the table stays."""
    folders = [os.path.join(work, "tables"), os.path.join(work, "more-tables")]
    for folder, names in zip(folders, (("KPvK.rtbw", "KPvK.rtbz"), ("KRvK.rtbw",))):
        os.makedirs(folder)
        for name in names:
            shutil.copy(os.path.join(tables, name), os.path.join(folder, name))
    epd = os.path.join(work, "in.epd")
    write(epd, "\n".join(EPD_LINES) + "\n")
    link = os.path.join(work, "scored.epd")
    os.symlink(os.path.join(folders[1], "KRvK.rtbw"), link)
    both = ";".join(folders)
    cases = [(["score-epd", epd, "OUT", "1", "1", "--syzygy", folders[0]], folders[0], "KPvK.rtbw", None),
             (["make-set", "OUT", epd, "--qsearch-only", "--syzygy", both], folders[0], "KPvK.rtbz", None),
             (["score-epd", epd, "OUT", "1", "1", "--syzygy", both], folders[1], "KRvK.rtbw", link)]
    for args, folder, name, output in cases:
        table = os.path.join(folder, name)
        output = output or table
        args = [output if arg == "OUT" else arg for arg in args]
        before = read_bytes(table)
        result = run(tool, args)
        what = "%s over %s" % (args[0], name if output == table else "a link to " + name)
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check("the output %s is the input %s: refused, nothing is written" % (output, table) in result.stderr,
                what + ": both are named", result)
        c.check(read_bytes(table) == before and not temporaries(table), what + ": the table stays", result)


CASES = {
    "OpeningsThatFindsTooFewKeepsTheEarlierFile": openings_that_finds_too_few_keeps_the_earlier_file,
    "InterruptedRunsRemoveWhatTheyWereWriting": interrupted_runs_remove_what_they_were_writing,
    "RunsWritingOneOutputAtOnceLeaveOneWholeResult": runs_writing_one_output_at_once_leave_one_whole_result,
    "InterruptedBitbaseGenerateKeepsTheContainer": interrupted_bitbase_generate_keeps_the_container,
    "AnOutputNamedAsAnInputIsRefused": an_output_named_as_an_input_is_refused,
    "BookBuildThatSavesNothingKeepsTheEarlierBook": book_build_that_saves_nothing_keeps_the_earlier_book,
    "CommandsNameADamagedWeightsFile": commands_name_a_damaged_weights_file,
    "CommandsNameADamagedBitbaseContainer": commands_name_a_damaged_bitbase_container,
    "DataFilesTheRunReadsAreInputs": data_files_the_run_reads_are_inputs,
    "NetEvalNamesTheTextWeightsItRefuses": net_eval_names_the_text_weights_it_refuses,
    "ProbeOfAMissingFolderIsAnError": probe_of_a_missing_folder_is_an_error,
    "InputsThatCannotBeReadAreNamedWithTheReason": inputs_that_cannot_be_read_are_named_with_the_reason,
    "RunsWaitingForAFifoOutputEndAtTheFirstInterrupt": runs_waiting_for_a_fifo_output_end_at_the_first_interrupt,
    "ExportToAFolderThatCannotBeMadeSaysWhy": export_to_a_folder_that_cannot_be_made_says_why,
    "ExportsWaitingForTheirTurnEndAtTheFirstInterrupt": exports_waiting_for_their_turn_end_at_the_first_interrupt,
    "ALockThatCannotBeMadeIsRefusedAtOnce": a_lock_that_cannot_be_made_is_refused_at_once,
    "RefusedValuesAreNamed": refused_values_are_named,
    "EmptyTablebaseFolderNamesAreMissingFolders": empty_tablebase_folder_names_are_missing_folders,
    "BookMovesOfAFileThatIsNotABookFails": book_moves_of_a_file_that_is_not_a_book_fails,
    "BitbaseVerifyChecksItsNumbersAndFolders": bitbase_verify_checks_its_numbers_and_folders,
    "PositionSetNamesAGamesFileThatCannotBeRead": position_set_names_a_games_file_that_cannot_be_read,
    "SolverCacheFilesThatCannotBeUsedArePassedOver": solver_cache_files_that_cannot_be_used_are_passed_over,
    "TablebaseFilesThatAreNotFilesAreNamed": tablebase_files_that_are_not_files_are_named,
    "InterruptedWritesLeaveTheEarlierOutput": interrupted_writes_leave_the_earlier_output,
    "TablebaseFilesOfTheScoringAreInputs": tablebase_files_of_the_scoring_are_inputs,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_named_case(CASES, Checks()))
