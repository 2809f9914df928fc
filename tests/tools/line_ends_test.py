"""The developer tool's readers of text files as a user meets them: games,
positions, FEN lists on standard input and text weights written with LF,
CR LF or lone CR line ends, with or without a UTF-8 byte-order mark, give what
the same file with LF line ends gives; text weights on lines of any length
read as on short lines; and a bare label after an EPD line's fields is read
whole, as its quoted form is.

Usage: line_ends_test.py VELKIN-TOOL GAMES-DIR CASE"""

import os
import shutil
import subprocess
import sys

import tool_checks

MARK = b"\xef\xbb\xbf"
FORMS = [("CR LF", b"", b"\r\n"), ("lone CR", b"", b"\r"), ("mark and LF", MARK, b"\n"),
         ("mark and lone CR", MARK, b"\r")]

EPD_LINES = [
    '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 "0.700";',
    'r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8 "0.500";',
    '8/5k2/8/8/8/2R5/5K2/8 b - - 0 1 "0.900";',
    '8/8/4k3/8/8/4K3/8/8 w - - 0 1 "0.250";',
]


def run(tool, args, stdin=b""):
    # The limit only keeps a hanging command from holding the run.
    return subprocess.run([tool, *args], input=stdin, capture_output=True, timeout=300)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def in_form(text, mark, end):
    """LF text written with another line end and perhaps a byte-order mark."""
    return mark + text.replace(b"\n", end)


class Checks(tool_checks.Checks):
    """The shared tally, with the checks these cases repeat."""

    def same_run(self, result, expected, what):
        """Exit 0 and the standard output of the LF run."""
        self.check(result.returncode == 0, what + ": exit 0", result)
        self.check(result.stdout == expected.stdout, what + ": the output of the LF file", result)


def private_tool(tool, work):
    """The tool in a folder of its own beside the shipped nets, so that no text
    weights of other runs count; None (said) when the build has no nets."""
    directory = os.path.join(work, "bin")
    os.makedirs(directory)
    shutil.copy(tool, directory)
    for name in ["NeuralNets.nwt", "EndgameBitbases.egb"]:
        source = os.path.join(os.path.dirname(tool), name)
        if not os.path.exists(source):
            print("no %s beside the tool: nothing to compare" % name)
            return None
        shutil.copy(source, directory)
    return os.path.join(directory, os.path.basename(tool))


def book_build_reads_every_line_end_and_mark(tool, work, games, c):
    # A game set up by a FEN tag written first, first in the file: after a
    # mark it is still the game's tag, not text before the first game.
    lf = b'[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n[Event "set up"]\n\n1. e4 Kd7 2. Kd2 *\n\n'
    lf += read(os.path.join(games, "sf-eth.pgn"))
    base = os.path.join(work, "lf.pgn")
    write(base, lf)
    book = os.path.join(work, "lf.obk")
    expected = run(tool, ["book-build", book, base])
    c.check(expected.returncode == 0 and expected.stdout.startswith(b"121 games "), "the LF file: 121 games",
            expected)
    for name, mark, end in FORMS:
        pgn = os.path.join(work, "games.pgn")
        write(pgn, in_form(lf, mark, end))
        out = os.path.join(work, "out.obk")
        c.same_run(run(tool, ["book-build", out, pgn]), expected, "book-build, " + name)
        c.check(os.path.exists(out) and read(out) == read(book), "book-build, %s: the book of the LF file" % name)


def epd_commands_read_every_line_end_and_mark(tool, work, games, c):
    lf = ("\n".join(EPD_LINES) + "\n").encode()
    base = os.path.join(work, "lf.epd")
    write(base, lf)
    expected_error = run(tool, ["label-error", base])
    c.check(expected_error.stdout.startswith(b"class ") and b"positions 4 " in expected_error.stdout,
            "label-error of the LF file counts 4 positions", expected_error)
    scored = os.path.join(work, "lf_scored.epd")
    expected_score = run(tool, ["score-epd", base, scored, "1", "1"])
    c.check(expected_score.returncode == 0 and len(read(scored).splitlines()) == 4,
            "score-epd of the LF file writes 4 lines", expected_score)
    for name, mark, end in FORMS:
        epd = os.path.join(work, "positions.epd")
        write(epd, in_form(lf, mark, end))
        result = run(tool, ["label-error", epd])
        c.same_run(result, expected_error, "label-error, " + name)
        c.check(b"skipped" not in result.stderr, "label-error, %s: no line skipped" % name, result)
        out = os.path.join(work, "scored.epd")
        result = run(tool, ["score-epd", epd, out, "1", "1"])
        c.check(result.returncode == 0, "score-epd, %s: exit 0" % name, result)
        c.check(os.path.exists(out) and read(out) == read(scored), "score-epd, %s: the lines of the LF file" % name,
                result)


def net_weights_path(root):
    nn = os.path.join(root, "Training", "NN")
    os.makedirs(nn, exist_ok=True)
    return os.path.join(nn, "RookEndgameWeights.txt")


def net_weights_count(tool, root, net):
    """The number of weights the net has, as save-binary names it for a file
    that holds too few."""
    nn = os.path.join(root, "Training", "NN")
    os.makedirs(nn, exist_ok=True)
    write(os.path.join(nn, net + "Weights.txt"), b"0.5\n")
    result = run(tool, ["save-binary", root, os.path.join(root, "probe.nwt")])
    marker = b"where the net has "
    at = result.stderr.find(marker)
    if at < 0:
        return 0
    return int(result.stderr[at + len(marker):].split()[0])


def rook_weights(count):
    """Small weights of both signs, each written with six decimals."""
    return [("%.6f" % (((i * 7919) % 2001 - 1000) / 20000.0)).encode() for i in range(count)]


FENS = [b"8/5k2/8/8/8/2R5/5K2/8 b - - 0 1", b"8/8/8/3k4/8/8/R7/4K3 w - - 0 1", b"4k3/8/8/8/8/8/r7/4K2R w K - 0 1"]


def net_eval(tool, root, fens):
    return run(tool, ["net-eval", root, "RookEndgame"], stdin=fens)


def net_eval_reads_every_line_end_and_mark(tool, work, games, c):
    tool = private_tool(tool, work)
    if not tool:
        return
    root = os.path.join(work, "root")
    count = net_weights_count(tool, root, "RookEndgame")
    c.check(count > 0, "save-binary names the count of weights")
    if not count:
        return
    lf = b"\n".join(rook_weights(count)) + b"\n"
    weights = os.path.join(root, "Training", "NN", "RookEndgameWeights.txt")
    write(weights, lf)
    fens = b"\n".join(FENS) + b"\n"
    expected = net_eval(tool, root, fens)
    c.check(expected.returncode == 0 and len(expected.stdout.splitlines()) == len(FENS),
            "net-eval of the LF lists answers every FEN", expected)
    for name, mark, end in FORMS:
        write(weights, lf)
        c.same_run(net_eval(tool, root, in_form(fens, mark, end)), expected, "net-eval, FENs with " + name)
        write(weights, in_form(lf, mark, end))
        c.same_run(net_eval(tool, root, fens), expected, "net-eval, weights with " + name)


def text_weights_lines_are_read_whole(tool, work, games, c):
    tool = private_tool(tool, work)
    if not tool:
        return
    short_root, long_root = os.path.join(work, "short"), os.path.join(work, "long")
    count = net_weights_count(tool, short_root, "RookEndgame")
    c.check(count > 0, "save-binary names the count of weights")
    if not count:
        return
    values = rook_weights(count)
    write(net_weights_path(short_root), b"\n".join(values) + b"\n")
    # All on one line, and lines of about 5000 characters with their numbers
    # on every offset from a 2047-character boundary.
    long_lines = [b" ".join(values) + b"\n"]
    text, line = b"", b""
    for value in values:
        line += value + b" "
        if len(line) > 5000:
            text, line = text + line + b"\n", b""
    long_lines.append(text + line + b"\n")
    short_out = os.path.join(work, "short.nwt")
    expected = run(tool, ["save-binary", short_root, short_out])
    c.check(expected.returncode == 0 and b"RookEndgame: text weights from" in expected.stdout,
            "save-binary takes the short lines", expected)
    fens = b"\n".join(FENS) + b"\n"
    expected_eval = net_eval(tool, short_root, fens)
    long_path = net_weights_path(long_root)
    for i, text in enumerate(long_lines):
        write(long_path, text)
        out = os.path.join(work, "long.nwt")
        result = run(tool, ["save-binary", long_root, out])
        c.check(result.returncode == 0 and b"RookEndgame: text weights from" in result.stdout,
                "save-binary, long lines %d: the weights are taken" % i, result)
        c.check(os.path.exists(out) and read(out) == read(short_out),
                "save-binary, long lines %d: the file of the short lines" % i, result)
        c.same_run(net_eval(tool, long_root, fens), expected_eval, "net-eval, long lines %d" % i)


def bare_labels_are_read_whole(tool, work, games, c):
    fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
    labels = ["0.55", "0.05", "0.95", "0.45", "1-0"]
    quoted = os.path.join(work, "quoted.epd")
    write(quoted, "".join('%s "%s";\n' % (fen, label) for label in labels).encode())
    expected = run(tool, ["label-error", quoted])
    c.check(b"positions 5 " in expected.stdout, "label-error of quoted labels counts 5 positions", expected)
    for name, form in (("bare", "%s %s\n"), ("bare with ;", "%s %s;\n"), ("in brackets", "%s [%s]\n")):
        epd = os.path.join(work, "bare.epd")
        write(epd, "".join(form % (fen, label) for label in labels).encode())
        result = run(tool, ["label-error", epd])
        c.same_run(result, expected, "label-error, labels " + name)
        c.check(b"skipped" not in result.stderr, "label-error, labels %s: no line skipped" % name, result)


CASES = {
    "BookBuildReadsEveryLineEndAndMark": book_build_reads_every_line_end_and_mark,
    "EpdCommandsReadEveryLineEndAndMark": epd_commands_read_every_line_end_and_mark,
    "NetEvalReadsEveryLineEndAndMark": net_eval_reads_every_line_end_and_mark,
    "TextWeightsLinesAreReadWhole": text_weights_lines_are_read_whole,
    "BareLabelsAreReadWhole": bare_labels_are_read_whole,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_case(CASES, Checks()))
