#!/usr/bin/env python3
"""Independent model of the network forward passes, checked against the engine.

The model reads the weights file written by the engine, computes every net's
inputs from FEN text on its own, runs the integer forward passes with numpy and
compares the results with the integers the engine prints for the same
positions. It shares no code with the engine: a disagreement points at one of
the two descriptions of the same arithmetic.

Usage: net_model.py DRIVER WORKDIR [POSITIONS]
DRIVER is the test driver executable with the subcommands
  write PATH SEED       random weights for every net, written as a weights file
  positions COUNT SEED  FEN lines from random games (standard and Chess960)
  eval PATH             FEN lines on standard input; per line the outputs of the
                        thirteen position nets in registry order (the general net
                        with the pawn-structure outputs added)
"""

import os
import struct
import subprocess
import sys

import numpy as np

PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING = range(6)
WHITE, BLACK = 0, 1
NONE_TYPE = 6

# ---------------------------------------------------------------------------
# Net shapes: (name, kind, extra piece types, own count, other count, hidden)
# ---------------------------------------------------------------------------

POSITION_NETS = [
    ("PawnKingEndgame", "sym", [], 80, 112, 256),
    ("RookEndgame", "sym", [ROOK], 144, 176, 256),
    ("OppositeBishopEndgame", "sym", [BISHOP], 144, 176, 256),
    ("BishopEndgame", "sym", [BISHOP], 144, 176, 256),
    ("QueenEndgame", "sym", [QUEEN], 144, 176, 256),
    ("KnightEndgame", "sym", [KNIGHT], 144, 176, 256),
    ("BishopKnightEndgame", "sym", [BISHOP, KNIGHT], 208, 240, 256),
    ("RookBishopEndgame", "sym", [ROOK, BISHOP], 208, 240, 256),
    ("RookKnightEndgame", "sym", [ROOK, KNIGHT], 208, 240, 256),
    ("QueenRookEndgame", "sym", [QUEEN, ROOK], 208, 240, 256),
    ("GeneralQueenEndgame", "queen", [QUEEN, ROOK, BISHOP], 336, 368, 256),
    ("GeneralEndgame", "general_endgame", [ROOK, BISHOP, KNIGHT], 272, 304, 320),
    ("General", "chess", None, 336, 368, 640),
]
PAWN_NET = ("GeneralPawn", "pawn", [], 80, 112, 256)


def layer_shapes(net):
    """List of (inputs, outputs, input_major) per layer."""
    name, kind, _, own, other, hidden = net
    if kind == "chess":
        return [(705, 640, True), (320, 16, False), (320, 16, False), (32, 16, False), (16, 1, False)]
    if kind == "pawn":
        return [(212, 256, True), (256, 16, False)]
    inputs = own + other + (2 if kind == "general_endgame" else 1)
    return [(inputs, hidden, True), (hidden, 16, False), (32, 16, False), (16, 1, False)]


# ---------------------------------------------------------------------------
# Weights file
# ---------------------------------------------------------------------------

def unpack_values(data, start_bit, count, bits):
    """Values of `bits` bits each: pieces from the most significant end, each
    piece in the lowest free bits of its byte, bytes filled from bit 0 up."""
    padded = np.concatenate([np.frombuffer(data, dtype=np.uint8).astype(np.int64), np.zeros(4, np.int64)])
    pos = start_bit + np.arange(count, dtype=np.int64) * bits
    byte0 = pos >> 3
    bit0 = pos & 7
    first = np.minimum(bits, 8 - bit0)
    rest = bits - first
    second = np.minimum(rest, 8)
    third = rest - second
    piece1 = (padded[byte0] >> bit0) & ((1 << first) - 1)
    piece2 = padded[byte0 + 1] & ((1 << second) - 1)
    piece3 = padded[byte0 + 2] & ((1 << third) - 1)
    return (piece1 << rest) | (piece2 << third) | piece3


def read_blob(blob, shapes):
    """Layers as numpy int64 arrays: (weights as stored, biases)."""
    layer_count, input_count = struct.unpack_from("<II", blob, 0)
    assert layer_count == len(shapes), (layer_count, len(shapes))
    assert input_count == shapes[0][0], (input_count, shapes[0][0])
    offset = 8
    layers = []
    for inputs, outputs, input_major in shapes:
        weight_count, bits, value_offset = struct.unpack_from("<III", blob, offset)
        offset += 12
        assert weight_count == (inputs + 1) * outputs
        assert 1 <= bits <= 16 and value_offset == 1 << (bits - 1)
        raw = unpack_values(blob, offset * 8, weight_count, bits)
        values = (raw - value_offset) & 0xFFFF
        values = np.where(values >= 32768, values - 65536, values)
        offset += (weight_count * bits + 7) // 8
        weights = values[: inputs * outputs]
        if input_major:
            weights = weights.reshape(inputs, outputs)          # one row per input
        else:
            weights = weights.reshape(outputs, inputs).T        # stored one row per output
        layers.append((weights, values[inputs * outputs:]))
    return layers


def read_weights_file(path):
    nets = POSITION_NETS + [PAWN_NET]
    result = {}
    with open(path, "rb") as f:
        data = f.read()
    offset = 0
    for net in nets:
        (byte_count,) = struct.unpack_from("<I", data, offset)
        offset += 4
        blob = data[offset: offset + byte_count]
        offset += byte_count
        result[net[0]] = read_blob(blob, layer_shapes(net))
    assert offset == len(data), "trailing bytes in the weights file"
    return result


# ---------------------------------------------------------------------------
# Integer arithmetic
# ---------------------------------------------------------------------------

def wrap16(x):
    return ((x + 32768) % 65536) - 32768


def wrap32(x):
    return ((x + 2**31) % 2**32) - 2**31


def dense(layer, inputs, linear, rectify_inputs=False, rectify_outputs=True):
    weights, biases = layer
    x = np.maximum(inputs, 0) if rectify_inputs else inputs
    s = wrap32(x.astype(np.int64) @ weights)
    s = wrap32(s + biases * 256)
    v = s >> 8
    if linear and len(v) == 1:
        return wrap16(v)
    v = np.clip(v, -32768, 32767)
    if not linear and rectify_outputs:
        v = np.maximum(v, 0)
    return v


def accumulate(feature_layer, indices):
    weights, biases = feature_layer
    total = biases.copy()
    for i in indices:
        total = total + weights[i]
    return wrap16(total)


# ---------------------------------------------------------------------------
# Positions
# ---------------------------------------------------------------------------

class Board:
    """Square 0 is a8, 7 is h8, 56 is a1; row 0 is rank 8."""

    def __init__(self, fen):
        fields = fen.split()
        self.pieces = {}  # square -> (colour, type)
        row, file = 0, 0
        letters = "pnbrqk"
        for ch in fields[0]:
            if ch == "/":
                row, file = row + 1, 0
            elif ch.isdigit():
                file += int(ch)
            else:
                colour = WHITE if ch.isupper() else BLACK
                self.pieces[row * 8 + file] = (colour, letters.index(ch.lower()))
                file += 1
        self.black_to_move = fields[1] == "b"
        self.rights = self._castling_rights(fields[2] if len(fields) > 2 else "-")

    def king(self, colour):
        return next(sq for sq, (c, t) in self.pieces.items() if c == colour and t == KING)

    def _castling_rights(self, text):
        rights = 0
        for ch in text:
            if ch == "-":
                continue
            colour = WHITE if ch.isupper() else BLACK
            letter = ch.upper()
            if letter == "K":
                king_side = True
            elif letter == "Q":
                king_side = False
            else:  # a rook's file letter
                king_side = ord(letter) - ord("A") > self.king(colour) % 8
            rights |= 1 << (colour * 2 + (0 if king_side else 1))
        return rights

    def of(self, colour, piece_type):
        """Squares from the highest index down (the order never matters)."""
        return sorted((sq for sq, (c, t) in self.pieces.items() if c == colour and t == piece_type), reverse=True)

    def count(self, colour, piece_type):
        return len(self.of(colour, piece_type))


def king_file_fold(s):
    return (s // 8) * 4 + min(s % 8, 7 - s % 8)


def light_square(s):
    return (s // 8 + s % 8) % 2 == 0


def opposite_bishops(board):
    w, b = board.of(WHITE, BISHOP), board.of(BLACK, BISHOP)
    if len(w) != 1 or len(b) != 1:
        return False
    return light_square(w[0]) != light_square(b[0])


# ---------------------------------------------------------------------------
# Inputs
# ---------------------------------------------------------------------------

def chess_net_inputs(board):
    mirror = board.king(WHITE) % 8 >= 4
    white_base = {KNIGHT: 0, BISHOP: 64, ROOK: 128, QUEEN: 192, PAWN: 248}
    black_base = {KNIGHT: 336, BISHOP: 400, ROOK: 464, QUEEN: 528, PAWN: 584, KING: 640}
    result = []
    for sq, (colour, piece_type) in board.pieces.items():
        s = sq ^ 7 if mirror else sq
        if colour == WHITE:
            if piece_type == KING:
                result.append(304 + king_file_fold(s))
            else:
                assert piece_type != PAWN or 8 <= s < 56
                result.append(white_base[piece_type] + s)
        else:
            result.append(black_base[piece_type] + (s ^ 56))
    if board.black_to_move:
        result.append(704)
    return result


def sym_inputs(board, net):
    """Active inputs of White's and Black's perspective of a SymNet."""
    name, kind, extra, own, other, _ = net
    encoded = [PAWN, KING] + (extra if kind != "queen" else [QUEEN, ROOK, BISHOP, KNIGHT])
    mirrored = [board.king(WHITE) % 8 >= 4, board.king(BLACK) % 8 >= 4]
    lists = [[], []]

    def block(piece_type, is_own):
        if piece_type == PAWN:
            return -8
        if piece_type == KING:
            return 48
        if piece_type in extra:
            k = extra.index(piece_type)
            return (80 if is_own else 112) + 64 * k
        return 272 if is_own else 304

    for sq, (colour, piece_type) in board.pieces.items():
        if piece_type not in encoded:
            continue
        s0 = sq ^ 56 if colour == BLACK else sq
        for p in (WHITE, BLACK):
            s = s0 ^ 7 if mirrored[p] else s0
            if colour == p:
                index = king_file_fold(s) + 48 if piece_type == KING else block(piece_type, True) + s
            else:
                index = own + block(piece_type, False) + s
            lists[p].append(index)
    if kind != "pawn":
        lists[BLACK if board.black_to_move else WHITE].append(own + other)
    if kind == "general_endgame" and opposite_bishops(board):
        lists[WHITE].append(own + other + 1)
        lists[BLACK].append(own + other + 1)
    if kind == "pawn":
        for colour in (WHITE, BLACK):
            for offset in summary_offsets(board, colour):
                lists[colour].append(192 + offset)
                lists[1 - colour].append(202 + offset)
    return lists


def summary_offsets(board, colour):
    offsets = []
    if board.rights & (1 << (colour * 2)):
        offsets.append(0)
    if board.rights & (2 << (colour * 2)):
        offsets.append(1)
    for k, piece_type in ((1, KNIGHT), (2, ROOK), (3, QUEEN)):
        n = board.count(colour, piece_type)
        if n == 1:
            offsets.append(2 * k)
        elif n == 2:
            offsets += [2 * k, 2 * k + 1]
    bishops = board.of(colour, BISHOP)
    if any(light_square(s) for s in bishops):
        offsets.append(8)
    if any(not light_square(s) for s in bishops):
        offsets.append(9)
    return offsets


# ---------------------------------------------------------------------------
# Forward passes
# ---------------------------------------------------------------------------

def pawn_outputs(board, layers):
    lists = sym_inputs(board, PAWN_NET)
    result = []
    for p in (WHITE, BLACK):
        acc = accumulate(layers[0], lists[p])
        result.append(dense(layers[1], acc, linear=True, rectify_inputs=True)[:14])
    return result


def general_net(board, layers, pawn_layers):
    acc = accumulate(layers[0], chess_net_inputs(board))
    a = dense(layers[1], acc[:320], linear=True, rectify_inputs=True)
    b = dense(layers[2], acc[320:], linear=True, rectify_inputs=True)
    pawn = pawn_outputs(board, pawn_layers)
    a[:14] = wrap16(a[:14] + pawn[0])
    b[:14] = wrap16(b[:14] + pawn[1])
    hidden = np.maximum(np.concatenate([a, b]), 0)
    c = dense(layers[3], hidden, linear=False)
    return int(dense(layers[4], c, linear=True)[0])


def sym_net(board, net, layers):
    lists = sym_inputs(board, net)
    halves = [np.maximum(accumulate(layers[0], lists[p]), 0) for p in (WHITE, BLACK)]
    a = dense(layers[1], halves[0], linear=False)
    b = dense(layers[1], halves[1], linear=False)
    c = dense(layers[2], np.concatenate([a, b]), linear=False)
    return int(dense(layers[3], c, linear=True)[0])


def model_outputs(fen, weights):
    board = Board(fen)
    result = []
    for net in POSITION_NETS:
        if net[1] == "chess":
            result.append(general_net(board, weights[net[0]], weights[PAWN_NET[0]]))
        else:
            result.append(sym_net(board, net, weights[net[0]]))
    return result


# ---------------------------------------------------------------------------
# Test
# ---------------------------------------------------------------------------

def run(driver, *args, stdin=None):
    done = subprocess.run([driver, *args], input=stdin, capture_output=True, text=True, check=True)
    return done.stdout


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    driver, workdir = sys.argv[1], sys.argv[2]
    count = sys.argv[3] if len(sys.argv) > 3 else "300"
    os.makedirs(workdir, exist_ok=True)
    weights_path = os.path.join(workdir, "NetModelWeights.nwt")
    run(driver, "write", weights_path, "20240611")
    fens = [line for line in run(driver, "positions", count, "77").splitlines() if line.strip()]
    engine_lines = run(driver, "eval", weights_path, stdin="\n".join(fens) + "\n").splitlines()
    assert len(engine_lines) == len(fens), (len(engine_lines), len(fens))
    weights = read_weights_file(weights_path)

    failures = 0
    nonzero = [0] * len(POSITION_NETS)
    for fen, line in zip(fens, engine_lines):
        engine = [int(v) for v in line.split()]
        model = model_outputs(fen, weights)
        for i, (e, m) in enumerate(zip(engine, model)):
            nonzero[i] += m != 0
            if e != m:
                failures += 1
                if failures <= 20:
                    print(f"MISMATCH {POSITION_NETS[i][0]}: engine {e} model {m} for {fen}")
    checks = len(fens) * len(POSITION_NETS)
    # Outputs that are always zero would make the comparison worthless.
    for i, n in enumerate(nonzero):
        if n < len(fens) // 2:
            print(f"WEAK: {POSITION_NETS[i][0]} gave zero on {len(fens) - n} of {len(fens)} positions")
            failures += 1
    print(f"net model: {len(fens)} positions, {checks} outputs compared")
    print(f"{checks - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
