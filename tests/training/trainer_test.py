#!/usr/bin/env python3
"""Our trainer, end to end on small exports: tablebase-labelled pawn endings
exported by the program, trained by trainNet.py, read back by the program.

Checks that the trained net's evaluation, read through the program, predicts
held-out labels better than the training labels' mean does, that the
program's integer output agrees with the trainer's float model of the same
weights, that reTrainNet.py continues from the written weights, that the exports of two
halves of a set (--data) train as the export of the whole set, packed
(pack_export.py) or not, and that a
short run of the general net writes both of its weights files in a form the
program loads, that the twin term (--symmetry) makes a position and its
colour-flipped twin score alike, with the twins built for an endgame net's
export, and, when torch is there, that the torch path and the numpy
path take the same steps: on full batches, where the order of the rows
cannot matter, both write the same weights up to the last unit of rounding.

Usage: trainer_test.py VELKIN_TOOL LABEL_DRIVER POSITION_DRIVER SYZYGY_DIR TRAINER_DIR WORKDIR
POSITION_DRIVER is the network model's driver (positions COUNT SEED: FEN lines
from random games).
"""

import os
import random
import shutil
import subprocess
import sys

import numpy as np

# The program's output / 256 against the float model, in output units (one
# unit is 8 x outputScale centipawns): each integer layer floors its sums.
TOLERANCE = 0.0625


def run(args, stdin=None, cwd=None):
    done = subprocess.run(args, input=stdin, capture_output=True, text=True, cwd=cwd)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def square_name(row, file):
    return row * 8 + file


def fen_of(pieces, white_to_move):
    rows = []
    for row in range(8):
        text, empty = "", 0
        for file in range(8):
            piece = pieces.get(square_name(row, file))
            if piece:
                text += (str(empty) if empty else "") + piece
                empty = 0
            else:
                empty += 1
        rows.append(text + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def flipped_fen(fen):
    """The colour-flipped position of a FEN without castling rights or en passant square."""
    board, side = fen.split()[:2]
    rows = "/".join(reversed(board.split("/"))).swapcase()
    return f"{rows} {'b' if side == 'w' else 'w'} - - 0 1"


def pawn_attacks(square, white):
    row, file = divmod(square, 8)
    target = row - 1 if white else row + 1
    return {square_name(target, f) for f in (file - 1, file + 1) if 0 <= f < 8 and 0 <= target < 8}


def adjacent(a, b):
    return max(abs(a // 8 - b // 8), abs(a % 8 - b % 8)) <= 1


def random_pawn_ending(rng):
    """A legal position with two kings and one pawn, or one pawn each, either side to move."""
    while True:
        squares = rng.sample(range(64), 4)
        white_king, black_king = squares[0], squares[1]
        colours = [True, False] if rng.random() < 0.3 else [rng.random() < 0.5]
        pawns = list(zip(squares[2:2 + len(colours)], colours))
        if adjacent(white_king, black_king) or any(not 8 <= sq < 56 for sq, _ in pawns):
            continue
        white_to_move = rng.random() < 0.5
        enemy_king = black_king if white_to_move else white_king
        if any(enemy_king in pawn_attacks(sq, white) for sq, white in pawns if white == white_to_move):
            continue
        pieces = {white_king: "K", black_king: "k"}
        pieces.update({sq: "P" if white else "p" for sq, white in pawns})
        return fen_of(pieces, white_to_move)


def material_label(fen):
    """A label that follows the material balance, for the general net's short run."""
    values = {"P": 1, "N": 3, "B": 3, "R": 5, "Q": 9}
    board = fen.split()[0]
    balance = sum(values.get(c.upper(), 0) * (1 if c.isupper() else -1) for c in board)
    return 1.0 / (1.0 + np.exp(-balance * 100 / 160))


def is_middlegame(fen):
    board = fen.split()[0]
    return any(c in "Pp" for c in board) and sum(c in "NBRQnbrq" for c in board) >= 4


def labels_of(epd_lines):
    result = []
    for line in epd_lines:
        text = line.split('"')[1]
        result.append({"1-0": 1.0, "0-1": 0.0}.get(text, 0.5) if "-" in text else float(text))
    return np.array(result)


def fens_of(epd_lines):
    return [" ".join(line.split()[:6]) for line in epd_lines]


def export(tool, root, epd_lines, net):
    os.makedirs(root, exist_ok=True)
    path = os.path.join(root, "samples.epd")
    with open(path, "w") as f:
        f.write("\n".join(epd_lines) + "\n")
    log = run([tool, "export-training", root, path, net])
    return log, os.path.join(root, "Training", "NN")


def train(trainer_dir, script, net, directory, *options):
    return run([sys.executable, os.path.join(trainer_dir, script), net, *options], cwd=directory)


def engine_outputs(tool, root, net, fens):
    return np.array([int(v) for v in run([tool, "net-eval", root, net], stdin="\n".join(fens) + "\n").split()])


def float_outputs(trainer, directory, net):
    """The trainer's float model with the weights it wrote, on the rows exported to directory."""
    row_length, outputs, x, labels = trainer.read_samples(os.path.join(directory, net))
    model = trainer.make_model(net, row_length, outputs, np.random.default_rng(0))
    files = {"": net + "Weights.txt", "Pawn": net + "PawnWeights.txt"}
    loaded = {}
    for key, layers in model.layers().items():
        values = trainer.read_text_weights(os.path.join(directory, files[key]))
        loaded[key], at = [], 0
        for w, b in layers:
            loaded[key].append((values[at:at + w.size].reshape(w.shape), values[at + w.size:at + w.size + b.size]))
            at += w.size + b.size
        assert at == values.size, (key, at, values.size)
    model.set_layers(loaded)
    return trainer.outputs_of(model, x)


def torch_available():
    try:
        import torch  # noqa: F401
        return True
    except ImportError:
        return False


def weights_values(trainer, directory):
    """The values of every weights file in directory, in name order."""
    names = sorted(name for name in os.listdir(directory) if name.endswith("Weights.txt"))
    return np.concatenate([trainer.read_text_weights(os.path.join(directory, name)) for name in names])


def compare_backends(trainer, trainer_dir, net, directory, failures, *options):
    """Full-batch runs of both paths from the same seed, long enough to move
    most weights by several units of the 1/256 rounding: their weights files
    must agree value for value within one unit."""
    written = {}
    for backend, epochs in (("start", "0"), ("numpy", "8"), ("torch", "8")):
        train(trainer_dir, "trainNet.py", net, directory, "--epochs", epochs, "--batch", "1000000", "--holdout", "0",
              "--rate", "0.01", "--decay", "0.1", "--backend", "numpy" if backend == "start" else backend, *options)
        written[backend] = weights_values(trainer, directory)
    moved = np.mean(np.abs(written["numpy"] - written["start"]) * 256 >= 3)
    gap = np.abs(written["numpy"] - written["torch"]) * 256
    differ = np.mean(gap > 0)
    print(f"{net} {' '.join(options)}: {moved:.1%} of the values moved by 3/256 or more; torch against numpy:"
          f" largest gap {gap.max():.0f}/256, {differ:.3%} of values differ")
    check(moved > 0.5 and gap.max() <= 1 and differ < 0.01,
          f"{net} {' '.join(options)}: the torch and numpy paths write the same weights", failures)


def check(condition, text, failures):
    print(("ok: " if condition else "FAILED: ") + text, flush=True)
    if not condition:
        failures.append(text)


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    tool, driver, position_driver, tables, trainer_dir, work = map(os.path.abspath, sys.argv[1:])
    sys.path.insert(0, trainer_dir)
    import net_trainer as trainer
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    rng = random.Random(20261215)

    # Pawn endings labelled by the tables; the held-out part is never trained on.
    fens = [random_pawn_ending(rng) for _ in range(3000)]
    epd = [line for line in run([driver, "label", tables], stdin="\n".join(fens) + "\n").splitlines() if line]
    cut = len(epd) * 85 // 100
    train_lines, held_lines = epd[:cut], epd[cut:]
    net = "PawnKingEndgame"
    log, train_dir = export(tool, os.path.join(work, "train"), train_lines, net)
    check(f"with {len(train_lines)} positions." in log, f"export of {len(train_lines)} training positions", failures)
    out = train(trainer_dir, "trainNet.py", net, train_dir, "--epochs", "20", "--holdout", "0")
    print(out.strip())
    held_labels = labels_of(held_lines)
    engine = engine_outputs(tool, os.path.join(work, "train"), net, fens_of(held_lines))
    factor = trainer.logit_factor(net)
    engine_error = float(np.mean((trainer.sigmoid(engine / 256.0 * factor) - held_labels) ** 2))
    constant_error = float(np.mean((held_labels - np.mean(labels_of(train_lines))) ** 2))
    print(f"{net}: {len(train_lines)} training and {len(held_lines)} held-out positions; held-out mean squared"
          f" error through the program {engine_error:.4f}, of the constant {constant_error:.4f}")
    check(engine_error < 0.8 * constant_error, "the trained net beats the constant on held-out positions", failures)

    # The program's integer pass against the float model of the written weights.
    _, held_dir = export(tool, os.path.join(work, "held"), held_lines, net)
    for name in ("PawnKingEndgameWeights.txt",):
        shutil.copy(os.path.join(train_dir, name), held_dir)
    model = float_outputs(trainer, held_dir, net)
    gap = np.abs(engine / 256.0 - model)
    print(f"{net}: program against float model: largest gap {gap.max():.4f}, mean {gap.mean():.4f} (output units)")
    check(gap.max() < TOLERANCE, f"program output within {TOLERANCE} of the float model", failures)

    # A continued run starts from the written weights.
    before = engine_error
    out = train(trainer_dir, "reTrainNet.py", net, train_dir, "--epochs", "3", "--holdout", "0")
    engine = engine_outputs(tool, os.path.join(work, "train"), net, fens_of(held_lines))
    after = float(np.mean((trainer.sigmoid(engine / 256.0 * factor) - held_labels) ** 2))
    print(f"{net}: held-out error after 3 more epochs {after:.4f}")
    check(after < 0.8 * constant_error and abs(after - before) < 0.5 * constant_error,
          "reTrainNet.py continues from the trained weights", failures)

    # The general net: a short run with the pipeline's options (falling rate,
    # weight decay) writes its weights and the pawn net's.
    games = [fen for fen in run([position_driver, "positions", "600", "15"]).splitlines() if is_middlegame(fen)]
    lines = [f'{fen} c9 "{material_label(fen):.3f}";' for fen in games[:300]]
    log, general_dir = export(tool, os.path.join(work, "general"), lines, "General")
    out = train(trainer_dir, "trainNet.py", "General", general_dir, "--epochs", "2", "--rate", "0.0006",
                "--final-rate", "0.00003", "--decay", "0.1")
    print(out.strip())
    engine = engine_outputs(tool, os.path.join(work, "general"), "General", fens_of(lines))
    model = float_outputs(trainer, general_dir, "General")[0::2]  # the sample rows, not their mirrored copies
    gap = np.abs(engine / 256.0 - model)
    print(f"General: program against float model: largest gap {gap.max():.4f}, mean {gap.mean():.4f}")
    check(len(engine) == len(model) and gap.max() < TOLERANCE, "the general net and its pawn net load and agree",
          failures)

    # Two exports of halves of a set train as the one export of the whole set.
    half = len(train_lines) // 2
    _, first_dir = export(tool, os.path.join(work, "first"), train_lines[:half], net)
    _, second_dir = export(tool, os.path.join(work, "second"), train_lines[half:], net)
    options = ["--epochs", "3", "--batch", "1000000", "--holdout", "0.1", "--rate", "0.01", "--backend", "numpy"]
    train(trainer_dir, "trainNet.py", net, train_dir, *options)
    whole = weights_values(trainer, train_dir)
    joined_dir = os.path.join(work, "joined")
    os.makedirs(joined_dir)
    out = train(trainer_dir, "trainNet.py", net, joined_dir, *options, "--data", os.pathsep.join([first_dir, second_dir]))
    print(out.strip())
    joined = weights_values(trainer, joined_dir)
    check(joined.shape == whole.shape and np.abs(joined - whole).max() * 256 <= 1 and f"{len(train_lines)} samples" in out,
          "two exports given by --data train as one", failures)
    # Packed, an export trains as it did unpacked.
    data_size = os.path.getsize(os.path.join(second_dir, net + "Data.dat"))
    run([sys.executable, os.path.join(trainer_dir, "pack_export.py"), second_dir, net])
    packed_size = sum(os.path.getsize(os.path.join(second_dir, net + suffix)) for suffix in ("Ones.u16", "Counts.u8"))
    train(trainer_dir, "trainNet.py", net, joined_dir, *options, "--data", os.pathsep.join([first_dir, second_dir]))
    packed = weights_values(trainer, joined_dir)
    print(f"{net}: packed export {packed_size} bytes for {data_size}")
    check(not os.path.exists(os.path.join(second_dir, net + "Data.dat")) and np.array_equal(packed, joined),
          "a packed export trains as it did unpacked", failures)

    # The twin term: on labels the net cannot fit in three epochs (random
    # ones; each twin's is one less the label), a position and its
    # colour-flipped twin score far more alike with it than without; a set
    # without twins is refused.
    noisy = random.Random(7)
    noise_lines = [f'{fen} c9 "{noisy.random():.3f}";' for fen in fens_of(lines)]
    _, noise_dir = export(tool, os.path.join(work, "twins"), noise_lines, "General")
    twin_gaps = {}
    for weight in ("0", "1"):
        train(trainer_dir, "trainNet.py", "General", noise_dir, "--epochs", "3", "--batch", "64", "--holdout", "0",
              "--rate", "0.002", "--backend", "numpy", "--symmetry", weight)
        p = trainer.sigmoid(float_outputs(trainer, noise_dir, "General") * trainer.logit_factor("General"))
        twin_gaps[weight] = float(np.mean(np.abs(p[0::2] + p[1::2] - 1.0)))
    print(f"General: mean |p(P) + p(flip P) - 1| {twin_gaps['0']:.4f} without the twin term, {twin_gaps['1']:.4f}"
          " with it")
    check(twin_gaps["1"] < 0.2 * twin_gaps["0"], "--symmetry makes twins score alike", failures)

    # An endgame net's export holds no twins: --symmetry builds each by
    # swapping the row's two perspectives. The built rows are the program's
    # rows of the colour-flipped positions, and read through the program on
    # those positions, the twins then score far more alike.
    ending_fens = fens_of(train_lines)[:800]
    ending_noise = [f'{fen} c9 "{noisy.random():.3f}";' for fen in ending_fens]
    ending_root = os.path.join(work, "ending-twins")
    _, ending_dir = export(tool, ending_root, ending_noise, net)
    _, flipped_dir = export(tool, os.path.join(work, "ending-flipped"),
                            [f'{flipped_fen(fen)} c9 "0.5";' for fen in ending_fens], net)
    rows = np.asarray(trainer.read_samples(os.path.join(ending_dir, net))[2])
    twins = np.asarray(trainer.TwinnedRows(rows))
    check(np.array_equal(twins[0::2], rows)
          and np.array_equal(twins[1::2], np.asarray(trainer.read_samples(os.path.join(flipped_dir, net))[2])),
          "an endgame net's built twins are the rows of the colour-flipped positions", failures)
    ending_gaps = {}
    for weight in ("0", "1"):
        train(trainer_dir, "trainNet.py", net, ending_dir, "--epochs", "3", "--batch", "64", "--holdout", "0",
              "--rate", "0.002", "--backend", "numpy", "--symmetry", weight)
        p = trainer.sigmoid(engine_outputs(tool, ending_root, net, ending_fens) / 256.0 * factor)
        q = trainer.sigmoid(engine_outputs(tool, ending_root, net, [flipped_fen(f) for f in ending_fens]) / 256.0 * factor)
        ending_gaps[weight] = float(np.mean(np.abs(p + q - 1.0)))
    print(f"{net}: mean |p(P) + p(flip P) - 1| {ending_gaps['0']:.4f} without the twin term, {ending_gaps['1']:.4f}"
          " with built twins")
    check(ending_gaps["1"] < 0.2 * ending_gaps["0"], "--symmetry builds an endgame net's twins", failures)

    if torch_available():
        compare_backends(trainer, trainer_dir, "PawnKingEndgame", train_dir, failures)
        compare_backends(trainer, trainer_dir, "General", general_dir, failures)
        compare_backends(trainer, trainer_dir, "General", general_dir, failures, "--symmetry", "1")
        engine = engine_outputs(tool, os.path.join(work, "general"), "General", fens_of(lines))
        model = float_outputs(trainer, general_dir, "General")[0::2]
        check(len(engine) == len(model) and np.abs(engine / 256.0 - model).max() < TOLERANCE,
              "the program loads the torch path's general net", failures)
    else:
        print("torch is missing: the torch path is not compared")

    # A run without its export fails with a status the workbench sees.
    done = subprocess.run([sys.executable, os.path.join(trainer_dir, "trainNet.py"), "QueenEndgame"], cwd=train_dir,
                          capture_output=True, text=True)
    check(done.returncode != 0, "a run without its export ends with a failure status", failures)

    print(f"trainer: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
