"""The developer tool's outputs that are not plain files, as a user names
them: a symbolic link has the file it leads to replaced and stays a link (a
chain of links and a link to a file not there yet too, also for a file of an
export's group, also when the run is interrupted); a character device, a FIFO
and the tool's own standard output are written in place and stay what they
are; a socket, a block device and a loop of links are refused by name; an
output name of 250 bytes is written and one longer than the folder takes is
named as given, and so is an output on a full disk; an export whose outputs
are one file (by a link, a hard link, or links to one file elsewhere), or
whose output is a link to a name the export works under (its lock, a
temporary or backup name), is refused and keeps every file; a user's own
".old" and ".lock" files beside an export's outputs stay. Each command's output there is the one
it writes to a plain file. A replaced output keeps its permission bits; one
the user may not write, a folder at an output's name, and a folder that
refuses the output's replacement (read-only, or sticky with another user's
file) are refused before the run. And a games file whose games give no position is named with why.

Usage: tool_outputs_test.py VELKIN-TOOL GAMES-DIR CASE"""

import os
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

import tool_checks
from tool_failure_test import EARLIER, interrupted, many_positions
from training_tool_test import EPD_LINES, Checks, private_tool, read_bytes, run, write

OLD = b"old\n"
EXPORT_NAMES = ["GeneralStruct.txt", "GeneralData.dat", "GeneralLabels.dat"]


class Commands:
    """Every command that writes a file, with small inputs of its own, and what
    each writes to a plain file."""

    def __init__(self, tool, work, games, c):
        self.tool, _ = private_tool(tool, work, True)
        self.epd = os.path.join(work, "in", "positions.epd")
        write(self.epd, "\n".join(EPD_LINES) + "\n")
        pgn = os.path.join(games, "sf-eth.pgn")
        self.root = os.path.join(work, "in", "root")
        os.makedirs(os.path.join(self.root, "Training", "NN"))
        self.args = {
            "score-epd": lambda out: ["score-epd", self.epd, out, "1", "1"],
            "make-set": lambda out: ["make-set", out, self.epd, "--qsearch-only"],
            "filter-epd": lambda out: ["filter-epd", "General", out, pgn],
            "openings": lambda out: ["openings", out, "3", "4", "1", "--depth", "1"],
            "book-build": lambda out: ["book-build", "--games", "20", out, pgn],
            "save-binary": lambda out: ["save-binary", self.root, out],
        }
        self.plain = {}
        for command, args in self.args.items():
            out = os.path.join(work, "plain", command)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            result = self.run(command, out)
            c.check(result.returncode == 0 and os.path.isfile(out), command + " to a plain file: exit 0", result)
            self.plain[command] = read_bytes(out) if os.path.isfile(out) else None
        self.plain_export = {}
        result = self.export(os.path.join(work, "plain-export"))
        c.check(result.returncode == 0, "export-training to plain files: exit 0", result)
        for name in EXPORT_NAMES:
            self.plain_export[name] = read_bytes(os.path.join(work, "plain-export", "Training", "NN", name))

    def run(self, command, out, **options):
        return run(self.tool, self.args[command](out), **options)

    def export(self, root, **options):
        return run(self.tool, ["export-training", root, self.epd, "General"], **options)


def nn_folder(root):
    folder = os.path.join(root, "Training", "NN")
    os.makedirs(folder, exist_ok=True)
    return folder


def leftovers(*folders):
    """The temporary, backup and lock files left in the folders."""
    return [name for folder in folders for name in os.listdir(folder)
            if name.endswith((".tmp", ".old", ".lock"))]


def kind_of(path):
    return stat.S_IFMT(os.lstat(path).st_mode)


def output_links_lead_to_the_files_they_name(tool, work, games, c):
    commands = Commands(tool, work, games, c)
    links, files = os.path.join(work, "links"), os.path.join(work, "files")
    os.makedirs(links)
    os.makedirs(files)
    for command in commands.args:
        target = os.path.join(files, command)
        write(target, OLD.decode())
        link = os.path.join(links, command)
        os.symlink(os.path.join("..", "files", command), link)
        result = commands.run(command, link)
        c.check(result.returncode == 0, command + " to a link: exit 0", result)
        c.check(os.path.islink(link), command + ": the link stays a link", result)
        c.check(read_bytes(target) == commands.plain[command], command + ": the file it leads to is written", result)

    # A chain of links, and a link to a file not there yet, which the run makes.
    chained = os.path.join(files, "chained.epd")
    write(chained, OLD.decode())
    os.symlink(chained, os.path.join(links, "middle.epd"))
    os.symlink("middle.epd", os.path.join(links, "chain.epd"))
    os.symlink(os.path.join("..", "files", "made.epd"), os.path.join(links, "dangling.epd"))
    for link, target in (("chain.epd", chained), ("dangling.epd", os.path.join(files, "made.epd"))):
        result = commands.run("score-epd", os.path.join(links, link))
        c.check(result.returncode == 0, "score-epd to " + link + ": exit 0", result)
        c.check(os.path.islink(os.path.join(links, link)), link + ": the link stays a link", result)
        c.check(os.path.isfile(target) and read_bytes(target) == commands.plain["score-epd"],
                link + ": the file at the end of the chain is written", result)

    # An export whose first file and labels are links: the lock of the group is
    # named after the file the first link leads to, and goes again.
    root = os.path.join(work, "linked-export")
    nn = nn_folder(root)
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    write(os.path.join(elsewhere, "struct.txt"), OLD.decode())
    os.symlink(os.path.join(elsewhere, "struct.txt"), os.path.join(nn, "GeneralStruct.txt"))
    os.symlink(os.path.join(elsewhere, "labels.dat"), os.path.join(nn, "GeneralLabels.dat"))
    result = commands.export(root)
    c.check(result.returncode == 0, "export-training to links: exit 0", result)
    for name, written in (("GeneralStruct.txt", os.path.join(elsewhere, "struct.txt")),
                          ("GeneralData.dat", os.path.join(nn, "GeneralData.dat")),
                          ("GeneralLabels.dat", os.path.join(elsewhere, "labels.dat"))):
        c.check(os.path.isfile(written) and read_bytes(written) == commands.plain_export[name],
                "export-training: " + name + " is written where it leads", result)
    c.check(os.path.islink(os.path.join(nn, "GeneralStruct.txt")) and os.path.islink(os.path.join(nn, "GeneralLabels.dat")),
            "export-training: the links stay links", result)
    c.check(not leftovers(links, files, nn, elsewhere), "no temporary, backup or lock file is left: %s"
            % leftovers(links, files, nn, elsewhere))

    # Interrupted: the file the link leads to keeps the earlier run's output.
    target = os.path.join(files, "earlier.epd")
    with open(target, "wb") as f:
        f.write(EARLIER)
    link = os.path.join(links, "interrupted.epd")
    os.symlink(target, link)
    args = ["score-epd", many_positions(work, "many.epd", 100), link, "12", "1"]
    result = interrupted(commands.tool, args, [target], signal.SIGINT)
    c.check(result is not None, "score-epd to a link: its temporary file shows beside the linked file")
    if result is not None:
        c.check(result.returncode == 128 + signal.SIGINT, "interrupted: exit 130", result)
        c.check(os.path.islink(link) and read_bytes(target) == EARLIER, "interrupted: the linked file stays", result)
        c.check(not leftovers(links, files), "interrupted: no temporary file is left", result)


def read_ready(reader, wait):
    """What the FIFO holds now, after waiting up to wait seconds for it."""
    ready, _, _ = select.select([reader], [], [], wait)
    try:
        return os.read(reader, 1 << 16) if ready else b""
    except BlockingIOError:
        return b""


def run_reading_fifo(command_line, fifo):
    """Runs the command while reading the FIFO it writes; answers the ended run
    and the bytes read. The reader is there first, so the run never waits for
    one; a run that never opens the FIFO is not waited for."""
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    data = b""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        process = subprocess.Popen(command_line, stdout=out, stderr=err, text=True)
        deadline = time.monotonic() + 300
        while process.poll() is None and time.monotonic() < deadline:
            chunk = read_ready(reader, 0.1)
            data += chunk
            if not chunk:
                try:
                    process.wait(timeout=0.05)
                except subprocess.TimeoutExpired:
                    pass
        if process.poll() is None:
            process.kill()
            process.wait()
        # What the run wrote before it ended is all in the pipe now.
        chunk = read_ready(reader, 0)
        while chunk:
            data += chunk
            chunk = read_ready(reader, 0)
        os.close(reader)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command_line, process.returncode, out.read(), err.read()), data


def made_device(path, kind, major, minor):
    """A device node made in the test's folder, where a faulty run could only
    replace the node and nothing of the system's; False when not root."""
    if os.geteuid() != 0:
        return False
    os.mknod(path, kind | 0o666, os.makedev(major, minor))
    return True


def devices_and_pipes_are_written_in_place(tool, work, games, c):
    commands = Commands(tool, work, games, c)
    device = os.path.join(work, "null")
    if made_device(device, stat.S_IFCHR, 1, 3):
        for command in commands.args:
            result = commands.run(command, device)
            c.check(result.returncode == 0, command + " to a character device: exit 0", result)
            c.check(kind_of(device) == stat.S_IFCHR, command + ": the device stays a device", result)
        root = os.path.join(work, "device-export")
        os.mknod(os.path.join(nn_folder(root), "GeneralData.dat"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        result = commands.export(root)
        c.check(result.returncode == 0, "export-training with a device in the group: exit 0", result)
        c.check(kind_of(os.path.join(root, "Training", "NN", "GeneralData.dat")) == stat.S_IFCHR,
                "export-training: the device stays a device", result)
    else:
        print("not root: no character device can be made, that part is skipped")

    fifo = os.path.join(work, "pipe")
    os.mkfifo(fifo)
    for command, args in commands.args.items():
        result, data = run_reading_fifo([commands.tool, *args(fifo)], fifo)
        c.check(result.returncode == 0, command + " to a FIFO: exit 0", result)
        c.check(data == commands.plain[command], command + ": the reader gets the whole output", result)
        c.check(kind_of(fifo) == stat.S_IFIFO, command + ": the FIFO stays a FIFO", result)
    root = os.path.join(work, "fifo-export")
    labels = os.path.join(nn_folder(root), "GeneralLabels.dat")
    os.mkfifo(labels)
    result, data = run_reading_fifo([commands.tool, "export-training", root, commands.epd, "General"], labels)
    c.check(result.returncode == 0, "export-training with a FIFO in the group: exit 0", result)
    c.check(data == commands.plain_export["GeneralLabels.dat"], "export-training: the reader gets the labels", result)
    c.check(kind_of(labels) == stat.S_IFIFO, "export-training: the FIFO stays a FIFO", result)
    c.check(not leftovers(work, os.path.dirname(labels)), "no temporary file is left")

    # The tool's own standard output, through a link to it, with a file
    # behind it that holds what was there before: the output goes on after it,
    # as it would through a redirection.
    link = os.path.join(work, "out")
    os.symlink("/proc/self/fd/1", link)
    captured = os.path.join(work, "captured.txt")
    with open(captured, "w") as f:
        f.write("earlier\n")
    with open(captured, "a") as f:
        result = subprocess.run([commands.tool, *commands.args["score-epd"](link)], stdout=f,
                                stderr=subprocess.PIPE, text=True, timeout=300)
    said = read_bytes(captured)
    c.check(result.returncode == 0, "score-epd to its standard output: exit 0", result)
    c.check(said == b"earlier\n" + commands.plain["score-epd"] + ("Saved 3 positions to %s\n" % link).encode(),
            "score-epd to its standard output: the positions follow what was there: %r" % said, result)
    c.check(os.path.islink(link), "the link to the standard output stays a link", result)


def other_kinds_of_output_are_refused_by_name(tool, work, games, c):
    commands = Commands(tool, work, games, c)
    listener = socket.socket(socket.AF_UNIX)
    sock = os.path.join(work, "socket")
    listener.bind(sock)
    kinds = [(sock, "it is a socket")]
    block = os.path.join(work, "block")
    if made_device(block, stat.S_IFBLK, 7, 0):
        kinds.append((block, "it is a block device"))
    else:
        print("not root: no block device can be made, that part is skipped")
    loop = os.path.join(work, "loop1")
    os.symlink("loop2", loop)
    os.symlink("loop1", os.path.join(work, "loop2"))
    kinds.append((loop, "Too many levels of symbolic links"))
    for path, reason in kinds:
        before = kind_of(path)
        for command in commands.args:
            result = commands.run(command, path)
            what = "%s to %s" % (command, os.path.basename(path))
            c.check(result.returncode == 1, what + ": exit 1", result)
            c.check('cannot write "%s": %s' % (path, reason) in result.stderr + result.stdout,
                    what + ": the output and why are named", result)
            c.check(kind_of(path) == before, what + ": what stands there stays", result)
    listener.close()


def long_output_names_are_written(tool, work, games, c):
    commands = Commands(tool, work, games, c)
    folder = os.path.join(work, "long")
    os.makedirs(folder)
    for letter, command in zip("abcdef", commands.args):
        out = os.path.join(folder, letter * 246 + ".out")
        result = commands.run(command, out)
        c.check(result.returncode == 0, command + " to a 250-byte name: exit 0", result)
        c.check(os.path.isfile(out) and read_bytes(out) == commands.plain[command],
                command + ": the output is written", result)
        c.check(not leftovers(folder), command + ": no temporary file is left: %s" % leftovers(folder), result)
    # A name longer than the folder takes is named as given, not by the
    # temporary name made from it.
    limit = os.pathconf(folder, "PC_NAME_MAX")
    for letter, command in zip("abcdef", commands.args):
        out = os.path.join(folder, letter * (limit + 1))
        result = commands.run(command, out)
        c.check(result.returncode == 1, command + " to a %d-byte name: exit 1" % (limit + 1), result)
        c.check('cannot write "%s": File name too long' % out in result.stderr + result.stdout,
                command + ": the output as given is named", result)


def mounted_small_file_system(folder):
    """A file system of 256 KB at folder; False where it cannot be mounted (only
    the superuser mounts one)."""
    os.makedirs(folder)
    if os.geteuid() != 0:
        return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", folder],
                          capture_output=True).returncode == 0


def fill(folder):
    """Fills the file system of folder to the last byte."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"x" * 4096)
        except OSError:
            pass
        try:
            while True:
                f.write(b"x")
        except OSError:
            pass


def a_full_disk_names_the_output(tool, work, games, c):
    """On a file system with no room left every command names its output as
    the user gave it (the temporary file it wrote is gone by then) with the
    system's reason, and leaves the earlier output and no temporary file."""
    commands = Commands(tool, work, games, c)
    disk = os.path.join(work, "disk")
    if not mounted_small_file_system(disk):
        print("no small file system can be mounted here: skipped")
        return
    try:
        root = os.path.join(disk, "root")
        nn = nn_folder(root)
        outputs = {command: os.path.join(disk, command + ".out") for command in commands.args}
        exported = [os.path.join(nn, name) for name in EXPORT_NAMES]
        for path in list(outputs.values()) + exported:
            with open(path, "wb") as f:
                f.write(EARLIER)
        fill(disk)
        runs = [(command, outputs[command], commands.run(command, outputs[command])) for command in commands.args]
        runs.append(("export-training", exported, commands.export(root)))
        for command, output, result in runs:
            said = result.stderr + result.stdout
            named = [path for path in (output if isinstance(output, list) else [output])
                     if 'cannot write "%s": No space left on device' % path in said]
            c.check(result.returncode == 1, command + " on a full disk: exit 1", result)
            c.check(named, command + " on a full disk: the output and the reason are named", result)
            c.check(".tmp" not in said, command + " on a full disk: no temporary file is named", result)
        for path in list(outputs.values()) + exported:
            c.check(read_bytes(path) == EARLIER, "a full disk: %s stays as it was" % path)
        c.check(not leftovers(disk, nn), "a full disk: no temporary file is left: %s" % leftovers(disk, nn))
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)


def export_set(root, names=EXPORT_NAMES):
    """The export's files under root as they are now, by name."""
    folder = os.path.join(root, "Training", "NN")
    return {name: read_bytes(os.path.join(folder, name)) if os.path.isfile(os.path.join(folder, name)) else None
            for name in names}


def the_output(name):
    return lambda nn: 'the output "%s"' % os.path.join(nn, name)


def working_file_of_the_struct(nn, name):
    return '"%s", a working file of the output "%s"' % (os.path.join(nn, name), os.path.join(nn, "GeneralStruct.txt"))


def outputs_that_are_one_file_are_refused(tool, work, games, c):
    """Also an output that is a link to a name the export works under: the lock
    of its files, the name the earlier struct file waits at while the files
    take their names, the struct's temporary file. The names of the run's own
    are made by a shell that becomes the run, where "$$" is the run's id."""
    commands = Commands(tool, work, games, c)
    outside = os.path.join(work, "outside.txt")

    def labels_link_to_data(nn):
        os.remove(os.path.join(nn, "GeneralLabels.dat"))
        os.symlink("GeneralData.dat", os.path.join(nn, "GeneralLabels.dat"))
        return "GeneralLabels.dat", the_output("GeneralData.dat"), None

    def labels_hard_link_of_data(nn):
        os.remove(os.path.join(nn, "GeneralLabels.dat"))
        os.link(os.path.join(nn, "GeneralData.dat"), os.path.join(nn, "GeneralLabels.dat"))
        return "GeneralLabels.dat", the_output("GeneralData.dat"), None

    # (A folder at the labels' name is refused before the run, before the
    # outputs are compared: see AFolderAtAnOutputsNameIsRefusedBeforeTheRun.)
    def struct_and_data_link_outside(nn):
        write(outside, "outside\n")
        for name in ("GeneralStruct.txt", "GeneralData.dat"):
            os.remove(os.path.join(nn, name))
        os.symlink(outside, os.path.join(nn, "GeneralStruct.txt"))
        os.symlink(outside, os.path.join(nn, "GeneralData.dat"))
        return "GeneralData.dat", the_output("GeneralStruct.txt"), None

    def labels_link_to_the_lock(nn):
        os.remove(os.path.join(nn, "GeneralLabels.dat"))
        os.symlink("GeneralStruct.txt.lock", os.path.join(nn, "GeneralLabels.dat"))
        return "GeneralLabels.dat", lambda nn: working_file_of_the_struct(nn, "GeneralStruct.txt.lock"), None

    def labels_link_made_by_the_run(suffix):
        def join(nn):
            labels = os.path.join(nn, "GeneralLabels.dat")
            os.remove(labels)
            return ("GeneralLabels.dat", lambda nn: working_file_of_the_struct(nn, os.readlink(labels)),
                    'ln -s "GeneralStruct.txt.$$%s" "%s"' % (suffix, labels))
        return join

    cases = [("the labels a link to the data", labels_link_to_data),
             ("the labels a hard link of the data", labels_hard_link_of_data),
             ("the struct and the data links to one file outside", struct_and_data_link_outside),
             ("the labels a link to the lock", labels_link_to_the_lock),
             ("the labels a link to the earlier struct's waiting name", labels_link_made_by_the_run(".old")),
             ("the labels a link to the struct's temporary name", labels_link_made_by_the_run(".tmp"))]
    for number, (what, join) in enumerate(cases):
        root = os.path.join(work, "one-file-%d" % number)
        result = commands.export(root)
        c.check(result.returncode == 0, what + ": the earlier export: exit 0", result)
        nn = nn_folder(root)
        later, same_as, link_by_the_run = join(nn)
        before = export_set(root)
        outside_before = read_bytes(outside) if os.path.isfile(outside) else None
        if link_by_the_run:
            result = subprocess.run(["sh", "-c", link_by_the_run + ' && exec "$@"', "sh", commands.tool,
                                     "export-training", root, commands.epd, "General"],
                                    capture_output=True, text=True, timeout=300)
        else:
            result = commands.export(root)
        c.check(result.returncode == 1, what + ": exit 1", result)
        said = 'cannot write "%s": it is the same file as %s' % (os.path.join(nn, later), same_as(nn))
        c.check(said in result.stderr, what + ": the output and the file it is are named: " + said, result)
        c.check(export_set(root) == before, what + ": every file stays as it was", result)
        if outside_before is not None:
            c.check(read_bytes(outside) == outside_before, what + ": the linked file keeps its text", result)
            os.remove(outside)
        if link_by_the_run:
            c.check(os.path.islink(os.path.join(nn, later)), what + ": the link stays", result)
        c.check(not leftovers(nn, work), what + ": no temporary, backup or lock file is left: %s"
                % leftovers(nn, work), result)


def a_users_files_beside_the_outputs_stay(tool, work, games, c):
    commands = Commands(tool, work, games, c)
    root = os.path.join(work, "root")
    result = commands.export(root)
    c.check(result.returncode == 0, "the earlier export: exit 0", result)
    nn = nn_folder(root)
    mine = {os.path.join(nn, name + suffix): ("mine " + name + suffix).encode()
            for name in EXPORT_NAMES for suffix in (".old", ".lock")}
    for path, text in mine.items():
        with open(path, "wb") as f:
            f.write(text)
    for blocked in (False, True):
        if blocked:
            os.remove(os.path.join(nn, "GeneralLabels.dat"))
            os.makedirs(os.path.join(nn, "GeneralLabels.dat"))
        before = export_set(root)
        result = commands.export(root)
        what = "an export that fails" if blocked else "an export"
        c.check(result.returncode == (1 if blocked else 0), what + ": exit %d" % (1 if blocked else 0), result)
        expected = before if blocked else commands.plain_export
        c.check(export_set(root, EXPORT_NAMES[:2]) == {n: expected[n] for n in EXPORT_NAMES[:2]},
                what + ": the set is " + ("kept" if blocked else "written"), result)
        for path, text in mine.items():
            c.check(os.path.isfile(path) and read_bytes(path) == text, what + ": the user's %s stays"
                    % os.path.basename(path), result)
        others = sorted(set(os.listdir(nn)) - set(EXPORT_NAMES) - {os.path.basename(p) for p in mine})
        c.check(not others, what + ": nothing else is left: %s" % others, result)


# Games that give no position: without a result, or too short to pick from.
UNFINISHED = '[Event "x"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *\n\n'
SHORT = '[Event "x"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 1-0\n\n'


def runs_whose_games_give_no_position_say_why(tool, work, games, c):
    earlier = os.path.join(work, "set.epd")
    cases = [(UNFINISHED * 3, "none of the 3 games read gives a position (3 without a result)"),
             (SHORT * 2, "none of the 2 games read gives a position (2 shorter than 5 plies)"),
             (UNFINISHED + SHORT, "none of the 2 games read gives a position (1 without a result, "
                                  "1 shorter than 5 plies)")]
    for text, why in cases:
        pgn = os.path.join(work, "eco.pgn")
        write(pgn, text)
        for args in (["make-set", earlier, pgn, "--qsearch-only"], ["score-epd", pgn, earlier, "1", "1"]):
            with open(earlier, "wb") as f:
                f.write(EARLIER)
            result = run(tool, args)
            what = "%s of %s" % (args[0], why)
            c.check(result.returncode == 1, what + ": exit 1", result)
            c.check(result.stdout == "Failed to load pgn - %s: %s\n" % (pgn, why), what + ": why is said", result)
            c.check(read_bytes(earlier) == EARLIER, what + ": the earlier set is kept", result)


NOBODY = 65534


def as_nobody():
    """Runs the tool as the unprivileged user nobody (the test runs as root)."""
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def outputs_of(commands, command, folder):
    """The outputs that the command writes under folder, and its arguments."""
    if command == "export-training":
        return ([os.path.join(nn_folder(folder), name) for name in EXPORT_NAMES],
                ["export-training", folder, commands.epd, "General"])
    out = os.path.join(folder, command)
    return [out], commands.args[command](out)


def run_as(tool, args, user_change=None):
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=300, preexec_fn=user_change)


def replaced_outputs_keep_their_permission_bits(tool, work, games, c):
    """A replaced output keeps who may read and write it: a file of mode 600
    stays 600 (and its owner's, when root replaces it), a mode-444 file that
    the user may write (root) stays 444; one that the user may not write is
    refused before the run, as a plain write would refuse it, and stays."""
    commands = Commands(tool, work, games, c)
    root = os.geteuid() == 0
    # The unprivileged user must reach the tool, its inputs and the outputs.
    for folder, _, _ in os.walk(work):
        os.chmod(folder, 0o777)
    # (mode, owner of the earlier file, run as nobody, replaced)
    cases = [(0o600, NOBODY if root else None, False, True),
             (0o640, None, False, True),
             (0o444, None, False, root)]
    if root:
        cases.append((0o444, None, True, False))
    else:
        print("not root: the run as another user is skipped")
    for number, (mode, owner, unprivileged, replaced) in enumerate(cases):
        for command in list(commands.args) + ["export-training"]:
            folder = os.path.join(work, "modes%d" % number, command)
            os.makedirs(folder)
            os.chmod(folder, 0o777)
            outputs, args = outputs_of(commands, command, folder)
            for path in outputs:
                os.chmod(os.path.dirname(path), 0o777)
                write(path, OLD.decode())
                os.chmod(path, mode)
                if owner is not None:
                    os.chown(path, owner, -1)
            before = [os.stat(path) for path in outputs]
            result = run_as(commands.tool, args, as_nobody if unprivileged else None)
            what = "%s over a mode-%o file%s" % (command, mode, " as nobody" if unprivileged else "")
            if replaced:
                c.check(result.returncode == 0, what + ": exit 0", result)
                c.check(all(read_bytes(path) != OLD for path in outputs), what + ": the file is replaced", result)
            else:
                c.check(result.returncode == 1, what + ": exit 1", result)
                c.check('cannot write "%s": Permission denied' % outputs[0] in result.stderr,
                        what + ": the output and why are named", result)
                c.check(all(read_bytes(path) == OLD for path in outputs), what + ": the file stays", result)
            for path, earlier in zip(outputs, before):
                now = os.stat(path)
                c.check(stat.S_IMODE(now.st_mode) == mode,
                        what + ": %s keeps mode %o (it has %o)" % (path, mode, stat.S_IMODE(now.st_mode)), result)
                c.check((now.st_uid, now.st_gid) == (earlier.st_uid, earlier.st_gid),
                        what + ": %s keeps its owner and group" % path, result)
            c.check(not leftovers(*{os.path.dirname(path) for path in outputs}), what + ": no file is left", result)


def a_folder_at_an_outputs_name_is_refused_before_the_run(tool, work, games, c):
    """A folder at an output's name is named with why before any position is
    scored or any game read, and stays as it was."""
    commands = Commands(tool, work, games, c)
    for command in list(commands.args) + ["export-training"]:
        folder = os.path.join(work, "folders", command)
        outputs, args = outputs_of(commands, command, folder)
        os.makedirs(outputs[-1])
        result = run_as(commands.tool, args)
        what = "%s to a folder" % command
        c.check(result.returncode == 1, what + ": exit 1", result)
        c.check('cannot write "%s": it is a directory' % outputs[-1] in result.stderr,
                what + ": the output and why are named", result)
        c.check("Saved" not in result.stderr + result.stdout and " saved" not in result.stdout,
                what + ": nothing is made first", result)
        c.check(os.listdir(outputs[-1]) == [] and not leftovers(os.path.dirname(outputs[-1])),
                what + ": the folder stays empty and no file is left", result)


def folders_that_refuse_the_replacement_are_refused_before_the_run(tool, work, games, c):
    """An output the user may write but whose folder refuses its replacement
    is named with the system's reason before any game is read, any position
    scored or any ending solved, and stays: a folder the user may not write,
    and a sticky folder (as /tmp is) where the earlier file is another user's."""
    if os.geteuid() != 0:
        print("not root: the runs as another user are skipped")
        return
    commands = Commands(tool, work, games, c)
    commands.args["bitbase-generate"] = lambda out: ["bitbase-generate", out, "KPK"]
    for folder, _, _ in os.walk(work):
        os.chmod(folder, 0o777)
    # (the folder, its mode, the owner of the earlier file of mode 666, why)
    cases = [("read-only", 0o755, NOBODY, "Permission denied"),
             ("sticky", 0o1777, 0, "Operation not permitted")]
    for name, folder_mode, owner, why in cases:
        for command in list(commands.args) + ["export-training"]:
            folder = os.path.join(work, name, command)
            os.makedirs(folder)
            outputs, args = outputs_of(commands, command, folder)
            for path in outputs:
                write(path, OLD.decode())
                os.chown(path, owner, -1)
                os.chmod(path, 0o666)
            folders = {os.path.dirname(path) for path in outputs}
            for each in folders:
                os.chmod(each, folder_mode)
            result = run_as(commands.tool, args, as_nobody)
            what = "%s over a file of a %s folder as nobody" % (command, name)
            c.check(result.returncode == 1, what + ": exit 1", result)
            c.check(result.stderr.startswith('cannot write "%s": %s\n' % (outputs[0], why)),
                    what + ": the output and why are named before the run", result)
            c.check(all(read_bytes(path) == OLD for path in outputs) and not leftovers(*folders),
                    what + ": the file stays and no file is left", result)


CASES = {
    "OutputLinksLeadToTheFilesTheyName": output_links_lead_to_the_files_they_name,
    "DevicesAndPipesAreWrittenInPlace": devices_and_pipes_are_written_in_place,
    "OtherKindsOfOutputAreRefusedByName": other_kinds_of_output_are_refused_by_name,
    "LongOutputNamesAreWritten": long_output_names_are_written,
    "OutputsThatAreOneFileAreRefused": outputs_that_are_one_file_are_refused,
    "AUsersFilesBesideTheOutputsStay": a_users_files_beside_the_outputs_stay,
    "RunsWhoseGamesGiveNoPositionSayWhy": runs_whose_games_give_no_position_say_why,
    "AFullDiskNamesTheOutput": a_full_disk_names_the_output,
    "ReplacedOutputsKeepTheirPermissionBits": replaced_outputs_keep_their_permission_bits,
    "AFolderAtAnOutputsNameIsRefusedBeforeTheRun": a_folder_at_an_outputs_name_is_refused_before_the_run,
    "FoldersThatRefuseTheReplacementAreRefusedBeforeTheRun":
        folders_that_refuse_the_replacement_are_refused_before_the_run,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_case(CASES, Checks()))
