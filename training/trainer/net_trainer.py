"""Our trainer for the program's networks: reads NAMEStruct.txt, NAMEData.dat
and NAMELabels.dat in the working directory, trains the net's float model and
writes NAMEWeights.txt (and, for the general net, the pawn-structure net's
NAMEPawnWeights.txt) in the order and format the program's text-weights
reader expects.

The float model has the layer shapes and activations of the program's integer
forward pass. The program keeps every activation as 256 x its float value, so
weights are written as exact multiples of 1/256: the reader's truncation then
gives back the very integers the model was rounded to.

The program scores a position as 8 x outputScale x output centipawns from
White's side, and its labels are win probabilities from White's side read as
1 / (1 + exp(-score / 160)); the loss is the cross entropy of that probability
against the label.

The numpy path (with scipy's sparse rows when there) is the one every user of
the workbench has; with Debian's python3-torch the same models train through
torch_trainer, several times faster, unless --backend numpy is given.
--data reads the exports of several folders as one set (the nets pipeline
exports each chunk of its positions on its own).

The general net sees absolute colours, so a position and its colour-flipped
twin (exported as a pair of rows, labels L and 1 - L) score alike only as far
as training teaches it. --symmetry W adds W x the mean square of the sum of
the twins' logits to the loss, with each batch made of whole pairs: the labels
alone teach the symmetry only as closely as the net fits each position.
The two-sided endgame nets' exports hold no twins, but their twin needs no
export: each perspective sees its own pieces as "own" from its own side of the
board, so a colour flip only swaps the row's two halves. --symmetry builds
those twins as the rows are read.
"""

import os
import sys
import time

try:
    import numpy as np
except ImportError:  # "python" may be an interpreter without numpy; Debian's has it
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("numpy is missing: install Debian's python3-numpy")

try:
    from scipy import sparse
except ImportError:  # the dense products give the same results, only slower
    sparse = None

try:  # the fast path; the workbench's users may have numpy alone
    import torch_trainer
except ImportError:
    torch_trainer = None

PAWN_INPUTS = 212
PAWN_HIDDEN = 256
PAWN_OUTPUTS = 16
PAWN_USED = 14
WEIGHT_SCALE = 256.0
VALUES_PER_LINE = 16
REPORT_ROWS = 100000


# ---------------------------------------------------------------------------
# Files
# ---------------------------------------------------------------------------

def read_struct(path):
    with open(path) as f:
        numbers = [int(line) for line in f if line.strip()]
    row_length, layer_count = numbers[0], numbers[1]
    outputs = numbers[2:2 + layer_count]
    if len(outputs) != layer_count:
        raise ValueError(f"{path}: {layer_count} layers declared, {len(outputs)} given")
    return row_length, outputs


def read_samples(name):
    """The rows stay bytes in a mapped file (an export can be larger than the
    memory); batches are converted as they are used. An export packed by
    pack_export.py is read through its ones alone."""
    row_length, outputs = read_struct(name + "Struct.txt")
    labels = np.fromfile(name + "Labels.dat", dtype="<f4").astype(np.float32)
    if not os.path.exists(name + "Data.dat") and os.path.exists(name + PACKED_COUNTS):
        return row_length, outputs, PackedRows.read(name, row_length, labels.size), labels
    size = os.path.getsize(name + "Data.dat")
    if size != row_length * labels.size:
        raise ValueError(f"{name}: {size} data bytes for {labels.size} labels of {row_length} bytes")
    if size == 0:
        return row_length, outputs, np.zeros((0, row_length), np.uint8), labels
    data = np.memmap(name + "Data.dat", dtype=np.uint8, mode="r", shape=(labels.size, row_length))
    return row_length, outputs, data, labels


PACKED_ONES = "Ones.u16"      # the column of every one of every row, row after row
PACKED_COUNTS = "Counts.u8"   # the number of ones of each row


class PackedRows:
    """An export's rows kept as the columns of their ones (a row of the
    general net has about 70 ones among 1,129 bytes): a slice stays packed,
    the rows are unpacked to bytes when used."""

    def __init__(self, ones, starts, row_length, first, last):
        self.ones, self.starts, self.first = ones, starts, first
        self.shape = (last - first, row_length)

    @staticmethod
    def read(name, row_length, count):
        counts = np.fromfile(name + PACKED_COUNTS, dtype=np.uint8)
        if counts.size != count:
            raise ValueError(f"{name}: {counts.size} packed rows for {count} labels")
        starts = np.zeros(count + 1, np.int64)
        np.cumsum(counts, out=starts[1:])
        if os.path.getsize(name + PACKED_ONES) != 2 * starts[-1]:
            raise ValueError(f"{name}: the packed ones do not match their counts")
        ones = np.memmap(name + PACKED_ONES, dtype="<u2", mode="r") if starts[-1] else np.zeros(0, np.uint16)
        return PackedRows(ones, starts, row_length, 0, count)

    def __len__(self):
        return self.shape[0]

    def __getitem__(self, key):
        if isinstance(key, slice):
            start, stop, _ = key.indices(len(self))
            return PackedRows(self.ones, self.starts, self.shape[1], self.first + start, self.first + max(start, stop))
        key = np.asarray(key) + self.first
        return self.unpack(self.starts[key], self.starts[key + 1] - self.starts[key])

    def unpack(self, begins, lengths):
        rows = np.zeros((len(begins), self.shape[1]), np.uint8)
        total = int(lengths.sum())
        if total:
            row_of = np.repeat(np.arange(len(begins)), lengths)
            ends = np.cumsum(lengths)
            at = np.arange(total) - np.repeat(ends - lengths, lengths) + np.repeat(begins, lengths)
            rows[row_of, np.asarray(self.ones[at], np.int64)] = 1
        return rows

    def __array__(self, dtype=None):
        begin, end = self.starts[self.first], self.starts[self.first + len(self)]
        rows = np.zeros(self.shape, np.uint8)
        lengths = np.diff(self.starts[self.first:self.first + len(self) + 1])
        rows[np.repeat(np.arange(len(self)), lengths), np.asarray(self.ones[begin:end], np.int64)] = 1
        return rows.astype(dtype) if dtype else rows


class Rows:
    """The rows of several exports as one sequence, read when used: a slice
    gives the rows it spans, an array of row numbers their bytes."""

    def __init__(self, parts, row_length):
        self.parts = [p for p in parts if len(p)]
        self.starts = np.cumsum([0] + [len(p) for p in self.parts])
        self.shape = (int(self.starts[-1]), row_length)

    def __len__(self):
        return self.shape[0]

    def __getitem__(self, key):
        if isinstance(key, slice):
            start, stop, _ = key.indices(len(self))
            pieces = [p[max(start - a, 0):max(min(stop - a, len(p)), 0)] for a, p in zip(self.starts, self.parts)]
            return Rows(pieces, self.shape[1])
        key = np.asarray(key)
        part = np.searchsorted(self.starts, key, side="right") - 1
        rows = np.empty((len(key), self.shape[1]), np.uint8)
        for k in np.unique(part):
            chosen = part == k
            rows[chosen] = self.parts[k][key[chosen] - self.starts[k]]
        return rows

    def __array__(self, dtype=None):
        rows = np.concatenate([np.asarray(p) for p in self.parts]) if self.parts else np.zeros(self.shape, np.uint8)
        return rows.astype(dtype) if dtype else rows


class TwinnedRows:
    """A two-sided net's rows with the colour-flipped twin of each after it
    (rows 2k and 2k + 1 of the view are row k and its halves swapped), read
    when used, as the rows it stands on are."""

    def __init__(self, rows, first=0, last=None):
        self.rows, self.first = rows, first
        self.shape = ((2 * len(rows) if last is None else last) - first, rows.shape[1])

    def __len__(self):
        return self.shape[0]

    def twins_of(self, numbers):
        """The view's rows of the given positions of the whole twinned sequence."""
        numbers = np.asarray(numbers, np.int64)
        rows = np.asarray(self.rows[numbers // 2], np.uint8)
        half = self.shape[1] // 2
        flip = numbers % 2 == 1
        rows[flip] = np.concatenate([rows[flip, half:], rows[flip, :half]], 1)
        return rows

    def __getitem__(self, key):
        if isinstance(key, slice):
            start, stop, _ = key.indices(len(self))
            return TwinnedRows(self.rows, self.first + start, self.first + max(start, stop))
        return self.twins_of(np.asarray(key) + self.first)

    def __array__(self, dtype=None):
        rows = self.twins_of(np.arange(self.first, self.first + len(self)))
        return rows.astype(dtype) if dtype else rows


def twinned_labels(labels):
    return np.stack([labels, 1.0 - labels], 1).reshape(-1).astype(np.float32)


def read_sample_dirs(name, directories):
    """The net's samples of several exports (their NN folders), in order."""
    samples = [read_samples(os.path.join(d, name)) for d in directories]
    shapes = {(row_length, tuple(outputs)) for row_length, outputs, _, _ in samples}
    if len(shapes) != 1:
        raise ValueError(f"{name}: the exports in {', '.join(directories)} differ in shape")
    row_length, outputs = samples[0][:2]
    return row_length, outputs, Rows([x for _, _, x, _ in samples], row_length), \
        np.concatenate([labels for _, _, _, labels in samples])


def read_text_weights(path):
    """The numbers of a text weights file as the program reads them."""
    values = []
    with open(path) as f:
        for line in f:
            if "Layer" in line:
                continue
            for token in line.replace("[", " ").replace("]", " ").split():
                values.append(float(token))
    return np.array(values, dtype=np.float64)


def quantize(values):
    return np.clip(np.round(values * WEIGHT_SCALE), -32767, 32767) / WEIGHT_SCALE


def write_text_weights(path, layers):
    """Layers of (weights input-major, biases), through a temporary name."""
    temporary = path + ".part"
    with open(temporary, "w") as f:
        for k, (weights, biases) in enumerate(layers):
            f.write(f"Layer {k} ( {weights.shape[0]} inputs {weights.shape[1]} outputs )\n")
            for block in (quantize(weights).reshape(-1), quantize(biases).reshape(-1)):
                for start in range(0, block.size, VALUES_PER_LINE):
                    f.write(" ".join(f"{v:.8f}" for v in block[start:start + VALUES_PER_LINE]) + "\n")
    os.replace(temporary, path)


# ---------------------------------------------------------------------------
# Models
# ---------------------------------------------------------------------------

def sparse_rows(x):
    """Feature rows are 0/1 with a few dozen ones among hundreds of inputs:
    as sparse rows the first layer's products cost a few percent of the dense
    ones, forward and backward alike."""
    return sparse.csr_matrix(x) if sparse is not None else x


def relu(x):
    return np.maximum(x, 0.0)


def dense_init(rng, inputs, outputs, scale=1.0):
    return [rng.normal(0.0, scale * np.sqrt(2.0 / inputs), (inputs, outputs)).astype(np.float32),
            np.zeros(outputs, np.float32)]


class SymModel:
    """Both perspectives through one feature layer and one 16-output layer,
    then 32 -> 16 -> 1."""

    def __init__(self, row_length, outputs, rng):
        self.inputs = row_length // 2
        hidden = outputs[0]
        self.params = (dense_init(rng, self.inputs, hidden, 0.5) + dense_init(rng, hidden, 16)
                       + dense_init(rng, 32, 16) + dense_init(rng, 16, 1))

    def layers(self):
        p = self.params
        return {"": [(p[0], p[1]), (p[2], p[3]), (p[4], p[5]), (p[6], p[7])]}

    def set_layers(self, files):
        self.params = [a.astype(np.float32) for layer in files[""] for a in layer]

    def forward(self, x):
        w0, b0, w1, b1, w2, b2, w3, b3 = self.params
        n = self.inputs
        cache = {"x": (sparse_rows(x[:, :n]), sparse_rows(x[:, n:]))}
        halves = []
        for side in (0, 1):
            a = cache["x"][side] @ w0 + b0
            h = relu(a)
            z = h @ w1 + b1
            cache[side] = (a, h, z)
            halves.append(relu(z))
        c_in = np.concatenate(halves, axis=1)
        zc = c_in @ w2 + b2
        rc = relu(zc)
        y = rc @ w3 + b3
        cache.update(c_in=c_in, zc=zc, rc=rc)
        return y[:, 0], cache

    def backward(self, dy, cache):
        w0, b0, w1, b1, w2, b2, w3, b3 = self.params
        dy = dy[:, None]
        g = [None] * 8
        g[6], g[7] = cache["rc"].T @ dy, dy.sum(0)
        dzc = (dy @ w3.T) * (cache["zc"] > 0)
        g[4], g[5] = cache["c_in"].T @ dzc, dzc.sum(0)
        dc = dzc @ w2.T
        g[0], g[1], g[2], g[3] = np.zeros_like(w0), np.zeros_like(b0), np.zeros_like(w1), np.zeros_like(b1)
        for side in (0, 1):
            a, h, z = cache[side]
            dz = dc[:, 16 * side:16 * side + 16] * (z > 0)
            g[2] += h.T @ dz
            g[3] += dz.sum(0)
            da = (dz @ w1.T) * (a > 0)
            g[0] += cache["x"][side].T @ da
            g[1] += da.sum(0)
        return g


class ChessModel:
    """The general net: 705 inputs -> 640, each half through its own linear
    16-output layer, the pawn-structure net's 14 outputs added per
    perspective, then 32 -> 16 -> 1."""

    INPUTS = 705

    def __init__(self, row_length, outputs, rng):
        if row_length != self.INPUTS + 2 * PAWN_INPUTS:
            raise ValueError(f"general net rows of {row_length} bytes")
        self.params = (dense_init(rng, self.INPUTS, 640, 0.5) + dense_init(rng, 320, 16) + dense_init(rng, 320, 16)
                       + dense_init(rng, 32, 16) + dense_init(rng, 16, 1)
                       + dense_init(rng, PAWN_INPUTS, PAWN_HIDDEN, 0.5) + dense_init(rng, PAWN_HIDDEN, PAWN_OUTPUTS))

    def layers(self):
        p = self.params
        return {"": [(p[2 * k], p[2 * k + 1]) for k in range(5)],
                "Pawn": [(p[10], p[11]), (p[12], p[13])]}

    def set_layers(self, files):
        self.params = [a.astype(np.float32) for key in ("", "Pawn") for layer in files[key] for a in layer]

    def forward(self, x):
        w0, b0, w1, b1, w2, b2, w3, b3, w4, b4, p0, pb0, p1, pb1 = self.params
        n = self.INPUTS
        xs = sparse_rows(x[:, :n])
        xp = (sparse_rows(x[:, n:n + PAWN_INPUTS]), sparse_rows(x[:, n + PAWN_INPUTS:]))
        acc = xs @ w0 + b0
        h1, h2 = relu(acc[:, :320]), relu(acc[:, 320:])
        halves = [h1 @ w1 + b1, h2 @ w2 + b2]
        pawn = []
        for side in (0, 1):
            pa = xp[side] @ p0 + pb0
            ph = relu(pa)
            po = ph @ p1 + pb1
            pawn.append((pa, ph))
            halves[side][:, :PAWN_USED] += po[:, :PAWN_USED]
        hc = np.concatenate(halves, axis=1)
        r = relu(hc)
        zc = r @ w3 + b3
        rc = relu(zc)
        y = rc @ w4 + b4
        cache = dict(xs=xs, xp=xp, acc=acc, h=(h1, h2), pawn=pawn, hc=hc, r=r, zc=zc, rc=rc)
        return y[:, 0], cache

    def backward(self, dy, cache):
        w0, b0, w1, b1, w2, b2, w3, b3, w4, b4, p0, pb0, p1, pb1 = self.params
        dy = dy[:, None]
        g = [np.zeros_like(p) for p in self.params]
        g[8], g[9] = cache["rc"].T @ dy, dy.sum(0)
        dzc = (dy @ w4.T) * (cache["zc"] > 0)
        g[6], g[7] = cache["r"].T @ dzc, dzc.sum(0)
        dhc = (dzc @ w3.T) * (cache["hc"] > 0)
        dacc = np.zeros_like(cache["acc"])
        for side, (w, wi) in enumerate(((w1, 2), (w2, 4))):
            d = dhc[:, 16 * side:16 * side + 16]
            g[wi] += cache["h"][side].T @ d
            g[wi + 1] += d.sum(0)
            dacc[:, 320 * side:320 * side + 320] = (d @ w.T) * (cache["acc"][:, 320 * side:320 * side + 320] > 0)
            dpo = np.zeros((d.shape[0], PAWN_OUTPUTS), np.float32)
            dpo[:, :PAWN_USED] = d[:, :PAWN_USED]
            pa, ph = cache["pawn"][side]
            g[12] += ph.T @ dpo
            g[13] += dpo.sum(0)
            dpa = (dpo @ p1.T) * (pa > 0)
            g[10] += cache["xp"][side].T @ dpa
            g[11] += dpa.sum(0)
        g[0], g[1] = cache["xs"].T @ dacc, dacc.sum(0)
        return g


def make_model(name, row_length, outputs, rng):
    if len(outputs) == 5:
        return ChessModel(row_length, outputs, rng)
    if len(outputs) == 4:
        return SymModel(row_length, outputs, rng)
    raise ValueError(f"{name}: a net of {len(outputs)} layers is not trained on its own")


def output_scale(name):
    return 20 if name == "General" else 21


def logit_factor(name):
    """Output in logits of the label's probability: 8 x outputScale / 160."""
    return 8.0 * output_scale(name) / 160.0


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-np.clip(x, -60.0, 60.0)))


def quantized_copy(model):
    files = {key: [(quantize(w), quantize(b)) for w, b in layers] for key, layers in model.layers().items()}
    copy = object.__new__(type(model))
    copy.__dict__.update(model.__dict__)
    copy.set_layers(files)
    return copy


def outputs_of(model, x, chunk=4096):
    """The model's outputs for every row, a chunk of rows at a time."""
    parts = [model.forward(np.asarray(x[start:start + chunk], np.float32))[0] for start in range(0, len(x), chunk)]
    return np.concatenate(parts) if parts else np.zeros(0, np.float32)


# ---------------------------------------------------------------------------
# Training
# ---------------------------------------------------------------------------

class Adam:
    """Adam with decoupled weight decay on the weight matrices (not the
    biases): the wide first layer otherwise learns the training games by heart."""

    def __init__(self, params, rate, decay=0.0):
        self.rate, self.step, self.decay = rate, 0, decay
        self.m = [np.zeros_like(p) for p in params]
        self.v = [np.zeros_like(p) for p in params]

    def update(self, params, grads):
        self.step += 1
        b1, b2 = 0.9, 0.999
        for p, g, m, v in zip(params, grads, self.m, self.v):
            if self.decay and p.ndim == 2:
                p *= 1.0 - self.rate * self.decay
            m *= b1
            m += (1 - b1) * g
            v *= b2
            v += (1 - b2) * g * g
            p -= self.rate * (m / (1 - b1 ** self.step)) / (np.sqrt(v / (1 - b2 ** self.step)) + 1e-8)


def split_samples(x, labels, holdout):
    """The last part of the samples is held out; a mirrored pair is kept whole."""
    count = len(labels)
    keep = count - int(count * holdout)
    keep -= keep % 2 if keep < count else 0
    return (x[:keep], labels[:keep]), (x[keep:], labels[keep:])


def holds_twins(labels):
    """Whether the set is made of colour-flipped pairs: rows 2k and 2k + 1
    with labels summing to one (an export of a net marked to mirror them)."""
    head = np.asarray(labels[:min(len(labels), 100000)], np.float64)
    return len(labels) % 2 == 0 and np.allclose(head[0::2] + head[1::2], 1.0, atol=1e-3)


def with_twins(model, x, labels):
    """The set that --symmetry trains on: as it is when it holds its twins; a
    two-sided net's rows with a twin built after each; otherwise refused."""
    if holds_twins(labels):
        return x, labels
    if isinstance(model, SymModel):
        return TwinnedRows(x), twinned_labels(labels)
    raise ValueError("--symmetry needs an export of colour-flipped pairs (the general net's)")


def shuffled_rows(rng, count, pairs):
    """An epoch's order of the rows; with pairs, each pair of rows 2k, 2k + 1
    stays together."""
    if not pairs:
        return rng.permutation(count)
    first = rng.permutation(count // 2) * 2
    return np.stack([first, first + 1], 1).reshape(-1)


def twin_gradient(z, symmetry):
    """The gradient with respect to the logits z of whole pairs of the twin
    term, symmetry x the mean over pairs of (z[2k] + z[2k + 1])^2."""
    total = z[0::2] + z[1::2]
    return np.repeat(2.0 * symmetry * total / len(total), 2)


def train(model, name, x, labels, epochs, batch, rate, seed, report, decay=0.0, final_rate=None, symmetry=0.0):
    """The rate falls geometrically from rate to final_rate over the run (it
    stays at rate when final_rate is not given): small late steps settle the
    weights that large early steps only bring near."""
    rng = np.random.default_rng(seed)
    optimizer = Adam(model.params, rate, decay)
    factor = logit_factor(name)
    if symmetry:
        batch += batch % 2
    steps = epochs * ((len(labels) + batch - 1) // batch)
    fall = (final_rate / rate) ** (1.0 / max(steps - 1, 1)) if final_rate else 1.0
    for epoch in range(epochs):
        order = shuffled_rows(rng, len(labels), symmetry > 0)
        for start in range(0, len(order), batch):
            optimizer.rate = rate * fall ** optimizer.step
            rows = np.sort(order[start:start + batch])  # in file order (pairs stay adjacent): mapped rows read forwards
            y, cache = model.forward(np.asarray(x[rows], np.float32))
            z = y * factor
            dy = (sigmoid(z) - labels[rows]) * factor / len(rows)
            if symmetry:
                dy += twin_gradient(z, symmetry) * factor
            optimizer.update(model.params, model.backward(dy.astype(np.float32), cache))
        report(epoch)


def parse_options(argv):
    options = {"epochs": int(os.environ.get("VELKIN_TRAIN_EPOCHS", "30")), "batch": 256, "rate": 0.001,
               "seed": 1, "holdout": 0.1, "decay": 0.0, "final-rate": 0.0, "backend": "auto", "checkpoint": "", "data": "",
               "symmetry": 0.0}
    args = []
    i = 0
    while i < len(argv):
        if argv[i].startswith("--") and argv[i][2:] in options and i + 1 < len(argv):
            key = argv[i][2:]
            options[key] = type(options[key])(argv[i + 1])
            i += 2
        else:
            args.append(argv[i])
            i += 1
    return args, options


def main(argv, continue_run):
    args, options = parse_options(argv[1:])
    if len(args) != 1:
        print(f"usage: {os.path.basename(argv[0])} NET [--epochs N] [--batch N] [--rate R] [--seed S] [--holdout F]"
              " [--decay D] [--final-rate R] [--backend auto|numpy|torch] [--checkpoint PATH] [--data DIR:DIR...]"
              " [--symmetry W]")
        return 2
    if options["backend"] not in ("auto", "numpy", "torch"):
        raise ValueError(f"no backend {options['backend']}")
    if options["backend"] == "torch" and torch_trainer is None:
        raise ValueError("the torch backend needs Debian's python3-torch")
    use_torch = torch_trainer is not None and options["backend"] != "numpy"
    if options["checkpoint"] and not use_torch:
        raise ValueError("--checkpoint needs the torch backend")
    name = args[0]
    started = time.time()
    if options["data"]:  # the exports of several sets trained as one; the weights stay here
        row_length, outputs, x, labels = read_sample_dirs(name, options["data"].split(os.pathsep))
    else:
        row_length, outputs, x, labels = read_samples(name)
    model = make_model(name, row_length, outputs, np.random.default_rng(options["seed"]))
    files = {"": name + "Weights.txt", "Pawn": name + "PawnWeights.txt"}
    if continue_run:
        shapes = model.layers()
        loaded = {}
        for key, layers in shapes.items():
            values = read_text_weights(files[key])
            needed = sum(w.size + b.size for w, b in layers)
            if values.size != needed:
                raise ValueError(f"{files[key]} holds {values.size} values, the net {needed}")
            loaded[key], at = [], 0
            for w, b in layers:
                loaded[key].append((values[at:at + w.size].reshape(w.shape), values[at + w.size:at + w.size + b.size]))
                at += w.size + b.size
        model.set_layers(loaded)
    if options["symmetry"]:
        x, labels = with_twins(model, x, labels)
    (tx, tl), (vx, vl) = split_samples(x, labels, options["holdout"])
    if len(tl) == 0:
        raise ValueError(f"{name}: no training samples")
    constant = float(np.mean(tl))

    def error(model_outputs, x, labels):
        return float(np.mean((sigmoid(model_outputs(x) * logit_factor(name)) - labels) ** 2))

    def report(epoch, model_outputs=lambda x: outputs_of(model, x)):
        if epoch == options["epochs"] - 1 or epoch % 10 == 0 or use_torch:
            held = f" held-out {error(model_outputs, vx, vl):.5f}" if len(vl) else ""
            # A fixed share of the training rows tells the trend at a fraction of a full pass.
            train_error = error(model_outputs, tx[:REPORT_ROWS], tl[:REPORT_ROWS])
            print(f"epoch {epoch + 1}: train {train_error:.5f}{held} ({time.time() - started:.0f} s)", flush=True)

    if use_torch:
        torch_trainer.train(model, logit_factor(name), tx, tl, options["epochs"], options["batch"], options["rate"],
                            options["seed"], report, options["decay"], options["final-rate"] or None, PAWN_USED,
                            options["checkpoint"] or None, options["symmetry"],
                            lambda rng, count: shuffled_rows(rng, count, options["symmetry"] > 0))
    else:
        train(model, name, tx, tl, options["epochs"], options["batch"], options["rate"], options["seed"], report,
              options["decay"], options["final-rate"] or None, options["symmetry"])
    quantized = quantized_copy(model)
    if isinstance(model, ChessModel):
        write_text_weights(files["Pawn"], quantized.layers()["Pawn"])
    write_text_weights(files[""], quantized.layers()[""])
    summary = f"{name}: {len(labels)} samples, {options['epochs']} epochs, {time.time() - started:.1f} s"
    if len(vl):
        quantized_outputs = torch_trainer.TorchRun(quantized, PAWN_USED).outputs if use_torch else \
            (lambda x: outputs_of(quantized, x))
        summary += (f"; held-out error {error(quantized_outputs, vx, vl):.5f} against"
                    f" {np.mean((vl - constant) ** 2):.5f} for the constant {constant:.3f}")
    print(summary)
    return 0


def run(continue_run):
    try:
        sys.exit(main(sys.argv, continue_run))
    except (OSError, ValueError) as error:
        print(f"{os.path.basename(sys.argv[0])}: {error}", file=sys.stderr)
        sys.exit(1)
