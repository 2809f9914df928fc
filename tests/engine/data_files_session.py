"""The program started beside damaged copies of its data files, in UCI and in
WinBoard mode: the start-up's count lines stay as they are, and a file that is
there but could not be read whole (cut short, empty, a directory, a FIFO or a
device in its place, a damaged header, a book that ends inside a record) is
named with its fault right after the count line it explains, and start-up ends
in time. A missing file keeps the count line alone (the book its error line).

Usage: data_files_session.py PROGRAM"""

import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_support import Checks, private_copy  # noqa: E402

NETS = "NeuralNets.nwt"
BITBASES = "EndgameBitbases.egb"
BOOK = "TestBook.obk"
COUNT_LINES = {NETS: "info string %d neural nets loaded.", BITBASES: "info string %d bitbases loaded.",
               BOOK: "info string %d opening positions loaded."}
SESSIONS = {"uci": "uci\nisready\nquit\n", "winboard": "xboard\nprotover 2\nquit\n"}
# Start-up with every data file takes well under a second; a start-up that
# waits on a file fails here instead of holding the test.
START_TIMEOUT = 20


def cut(count):
    def damage(path):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[:len(data) - count])
    return damage


def empty(path):
    open(path, "wb").close()


def directory(path):
    os.remove(path)
    os.mkdir(path)


def missing(path):
    os.remove(path)


def fifo(path):
    os.remove(path)
    os.mkfifo(path)


def device(path):
    os.remove(path)
    os.symlink("/dev/zero", path)


def first_record_count_too_large(path):
    with open(path, "r+b") as f:
        f.write(struct.pack("<I", 0xFFFFFFFF))


def kind_out_of_range(path):
    with open(path, "r+b") as f:
        f.write(bytes([9]))


def extra_bytes(path):
    with open(path, "ab") as f:
        f.write(b"abcde")


def start_lines(program, session):
    """The "info string" lines of a session; None when the program did not end in time."""
    try:
        done = subprocess.run([program], input=session, cwd=os.path.dirname(program), capture_output=True,
                              text=True, timeout=START_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return [line for line in done.stdout.splitlines() if line.startswith("info string")]


def count_of(lines, name):
    """The count of the file's count line and the index of that line."""
    prefix, suffix = COUNT_LINES[name].split("%d")
    for i, line in enumerate(lines):
        if line.startswith(prefix) and line.endswith(suffix) and line[len(prefix):len(line) - len(suffix)].isdigit():
            return int(line[len(prefix):len(line) - len(suffix)]), i
    return None, None


def main():
    program = os.path.abspath(sys.argv[1])
    checks = Checks()
    home, copy = private_copy(program)
    home = os.path.realpath(home)
    try:
        whole = start_lines(copy, SESSIONS["uci"])
        shipped = {name: count_of(whole, name)[0] for name in COUNT_LINES}
        checks.check("whole files: every count line", None not in shipped.values(), repr(whole))
        checks.check("whole files: no file named", not any(home in line for line in whole), repr(whole))
        nets, bitbases = shipped[NETS] or 0, shipped[BITBASES] or 0

        # file, how it is damaged, the count expected (None: no count line), the
        # fault expected after it, a pattern (None: no line names the file)
        cases = [
            (NETS, "cut by 5 bytes", cut(5), nets - 1, r"is damaged: cut short after %d of 14 nets" % (nets - 1)),
            (NETS, "empty", empty, 0, "is empty"),
            (NETS, "a directory", directory, 0, "is a directory"),
            (NETS, "first byte count too large", first_record_count_too_large, 0,
             r"is damaged: record 1 of 14 \(PawnKingEndgame\) does not fit its net; 0 of 14 nets read"),
            (NETS, "missing", missing, 0, None),
            (BITBASES, "cut by 5 bytes", cut(5), 0, r"is damaged: cut short inside entry \d+"),
            (BITBASES, "empty", empty, 0, "is empty"),
            (BITBASES, "a directory", directory, 0, "is a directory"),
            (BITBASES, "first kind out of range", kind_out_of_range, 0,
             "is damaged: the header of entry 1 is out of range"),
            (BITBASES, "missing", missing, 0, None),
            (BOOK, "empty", empty, 0, "is empty"),
            (BOOK, "a directory", directory, 0, "is a directory"),
            (BOOK, "5 bytes too many", extra_bytes, shipped[BOOK], "is damaged: 5 bytes after the last whole record"),
            (BOOK, "missing", missing, None, None),
        ]
        for name in (NETS, BITBASES, BOOK):
            cases += [(name, "a FIFO", fifo, 0, "is not a regular file"),
                      (name, "linked to /dev/zero", device, 0, "is not a regular file")]
        for name, how, damage, count, problem in cases:
            path = os.path.join(home, name)
            damage(path)
            # The book's own error line for a file that cannot be opened.
            book_error = "info string Error Loading Book : " + path
            for mode, session in SESSIONS.items():
                what = "%s %s (%s)" % (name, how, mode)
                lines = start_lines(copy, session)
                if not checks.check("%s: start-up ends" % what, lines is not None,
                                    "no end within %d s" % START_TIMEOUT):
                    continue
                found, at = count_of(lines, name)
                checks.check("%s: count line" % what, found == count, "%r, expected %r: %r" % (found, count, lines))
                named = [line for line in lines if path in line and line != book_error]
                if problem is None:
                    checks.check("%s: the file is not named" % what, not named, repr(named))
                    if count is None:
                        checks.check("%s: the book's error line" % what, book_error in lines, repr(lines))
                    continue
                expected = re.compile("info string %s %s" % (re.escape(path), problem))
                following = lines[at + 1] if at is not None and at + 1 < len(lines) else ""
                checks.check("%s: named right after the count" % what, expected.fullmatch(following),
                             "%r, expected %r" % (following, expected.pattern))
                checks.check("%s: named once" % what, named == [following], repr(named))
            # Removed first: a copy onto a FIFO or a device would write into it.
            if os.path.isdir(path) and not os.path.islink(path):
                os.rmdir(path)
            elif os.path.lexists(path):
                os.remove(path)
            shutil.copy2(os.path.join(os.path.dirname(program), name), path)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
