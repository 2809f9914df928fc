"""The trainer's fast path through PyTorch (Debian's python3-torch, CPU): the
same float models, loss, optimiser and falling rate as net_trainer's numpy
path, with the feature rows as lists of their ones (each first layer an
embedding bag) and the gradients from autograd.

The rows are read from the mapped export a window at a time: an epoch visits
blocks of rows in a random order, a window gathers several blocks and is
shuffled within, so exports larger than the memory train in one pass over the
file per epoch. A checkpoint after every epoch (weights, optimiser, epoch)
lets a long run that was stopped go on from its last whole epoch.
"""

import ctypes
import os

import numpy as np
import torch
import torch.nn.functional as F

BLOCK_ROWS = 4096
WINDOW_BLOCKS = 32

# A batch's products are too small to share among threads: one thread ran
# faster than two or four, and far faster on a machine busy with other work.
# That holds for the BLAS under torch's small products too, whose threads
# (Debian's OpenBLAS starts one per core) made a step four times slower.
if "OMP_NUM_THREADS" not in os.environ:
    torch.set_num_threads(1)
    for library in ("libopenblas.so.0", "libblas.so.3"):
        try:
            ctypes.CDLL(library).openblas_set_num_threads(1)
            break
        except (OSError, AttributeError):
            pass


def input_segments(model):
    """Column ranges of the rows that feed a first layer each, with the index
    of that layer's weight matrix among the parameters."""
    if hasattr(model, "INPUTS"):  # the general net: its own inputs, then each side's pawn inputs
        n, pawn = model.INPUTS, model.params[10].shape[0]
        return [(0, n, 0), (n, n + pawn, 10), (n + pawn, n + 2 * pawn, 10)]
    n = model.inputs
    return [(0, n, 0), (n, 2 * n, 0)]


def sparse_window(rows, segments):
    """For each segment, the column indices of the ones of every row in row
    order and the offsets where each row's indices start."""
    parts = []
    for start, end, _ in segments:
        r, c = np.nonzero(rows[:, start:end])
        counts = np.bincount(r, minlength=len(rows))
        starts = np.zeros(len(rows) + 1, np.int64)
        np.cumsum(counts, out=starts[1:])
        parts.append((torch.from_numpy(c.astype(np.int64)), starts))
    return parts


def batch_inputs(parts, first, last):
    """The embedding-bag inputs of rows first..last-1 of a window."""
    out = []
    for indices, starts in parts:
        a, b = starts[first], starts[last]
        out.append((indices[a:b], torch.from_numpy(starts[first:last] - a)))
    return out


def bag(inputs, weight):
    indices, offsets = inputs
    return F.embedding_bag(indices, weight, offsets, mode="sum")


def chess_forward(p, inputs, pawn_used):
    w0, b0, w1, b1, w2, b2, w3, b3, w4, b4, p0, pb0, p1, pb1 = p
    acc = bag(inputs[0], w0) + b0
    half = acc.shape[1] // 2
    halves = [torch.relu(acc[:, :half]) @ w1 + b1, torch.relu(acc[:, half:]) @ w2 + b2]
    for side in (0, 1):
        po = torch.relu(bag(inputs[1 + side], p0) + pb0) @ p1 + pb1
        halves[side] = halves[side] + F.pad(po[:, :pawn_used], (0, halves[side].shape[1] - pawn_used))
    r = torch.relu(torch.cat(halves, 1))
    return (torch.relu(r @ w3 + b3) @ w4 + b4)[:, 0]


def sym_forward(p, inputs):
    w0, b0, w1, b1, w2, b2, w3, b3 = p
    halves = [torch.relu(torch.relu(bag(inputs[side], w0) + b0) @ w1 + b1) for side in (0, 1)]
    c = torch.cat(halves, 1)
    return (torch.relu(c @ w2 + b2) @ w3 + b3)[:, 0]


class TorchRun:
    def __init__(self, model, pawn_used):
        self.model = model
        self.segments = input_segments(model)
        self.params = [torch.tensor(np.asarray(a, np.float32), requires_grad=True) for a in model.params]
        general = hasattr(model, "INPUTS")
        self.forward = (lambda inputs: chess_forward(self.params, inputs, pawn_used)) if general else \
            (lambda inputs: sym_forward(self.params, inputs))

    def store(self):
        """The trained values back into the numpy model, which writes them."""
        self.model.params = [p.detach().numpy().astype(np.float32).copy() for p in self.params]

    def outputs(self, x):
        result = []
        with torch.no_grad():
            for start in range(0, len(x), BLOCK_ROWS * WINDOW_BLOCKS):
                rows = np.asarray(x[start:start + BLOCK_ROWS * WINDOW_BLOCKS])
                parts = sparse_window(rows, self.segments)
                result.append(self.forward(batch_inputs(parts, 0, len(rows))).numpy())
        return np.concatenate(result) if result else np.zeros(0, np.float32)


def windows(count, rng, shuffle):
    """The row ranges of each window of one epoch (random blocks, read
    forwards) and the order of the window's rows, drawn by shuffle (rng,
    count); a block holds an even number of rows, so an order that keeps
    pairs of rows together keeps them in a window too."""
    blocks = rng.permutation((count + BLOCK_ROWS - 1) // BLOCK_ROWS)
    for at in range(0, len(blocks), WINDOW_BLOCKS):
        ranges = [(b * BLOCK_ROWS, min(count, (b + 1) * BLOCK_ROWS)) for b in np.sort(blocks[at:at + WINDOW_BLOCKS])]
        yield ranges, shuffle(rng, sum(end - start for start, end in ranges))


def save_checkpoint(path, run, optimizer, epoch, step):
    temporary = path + ".part"
    torch.save({"params": [p.detach() for p in run.params], "optimizer": optimizer.state_dict(),
                "epoch": epoch, "step": step}, temporary)
    os.replace(temporary, path)


def train(model, factor, x, labels, epochs, batch, rate, seed, report, decay, final_rate, pawn_used,
          checkpoint=None, symmetry=0.0, shuffle=lambda rng, count: rng.permutation(count)):
    """As net_trainer.train, with report (epoch, outputs of rows); with a
    checkpoint path, a run that finds one goes on after its epoch. With
    symmetry, shuffle must keep the twins of each pair together."""
    if symmetry:
        batch += batch % 2
    torch.manual_seed(seed)
    run = TorchRun(model, pawn_used)
    matrices = [p for p in run.params if p.dim() == 2]
    vectors = [p for p in run.params if p.dim() != 2]
    optimizer = torch.optim.AdamW([{"params": matrices, "weight_decay": decay},
                                   {"params": vectors, "weight_decay": 0.0}],
                                  lr=rate, betas=(0.9, 0.999), eps=1e-8)
    steps_per_epoch = (len(labels) + batch - 1) // batch
    fall = (final_rate / rate) ** (1.0 / max(epochs * steps_per_epoch - 1, 1)) if final_rate else 1.0
    first_epoch, step = 0, 0
    if checkpoint and os.path.exists(checkpoint):
        state = torch.load(checkpoint)
        with torch.no_grad():
            for p, saved in zip(run.params, state["params"]):
                p.copy_(saved)
        optimizer.load_state_dict(state["optimizer"])
        first_epoch, step = state["epoch"] + 1, state["step"]
        print(f"continuing after epoch {first_epoch} from {checkpoint}", flush=True)
    all_labels = torch.from_numpy(np.asarray(labels, np.float32))
    rng = np.random.default_rng(seed)
    for epoch in range(epochs):
        epoch_rng = np.random.default_rng(rng.integers(1 << 62))  # one stream per epoch: resumed runs draw alike
        if epoch < first_epoch:
            continue
        for ranges, order in windows(len(labels), epoch_rng, shuffle):
            window_rows = np.concatenate([np.asarray(x[start:end]) for start, end in ranges])[order]
            window_labels = torch.cat([all_labels[start:end] for start, end in ranges])[torch.from_numpy(order)]
            parts = sparse_window(window_rows, run.segments)
            for first in range(0, len(order), batch):
                last = min(first + batch, len(order))
                for group in optimizer.param_groups:
                    group["lr"] = rate * fall ** step
                z = run.forward(batch_inputs(parts, first, last)) * factor
                loss = F.binary_cross_entropy_with_logits(z, window_labels[first:last])
                if symmetry:
                    loss = loss + symmetry * torch.mean((z[0::2] + z[1::2]) ** 2)
                optimizer.zero_grad(set_to_none=True)
                loss.backward()
                optimizer.step()
                step += 1
        run.store()
        if checkpoint:
            save_checkpoint(checkpoint, run, optimizer, epoch, step)
        report(epoch, run.outputs)
    run.store()
