#!/usr/bin/env python3
"""Independent model of the keys that book files store positions under.

Re-implements, from the rules alone, the small fast generator, the order in
which the Zobrist keys are drawn and the book's key rule (pieces, the castling
key of the whole rights byte, the en-passant key when a square is set, the side
key with Black to move). Prints the keys that book_golden_keys_test.cpp keeps
as constants. Run: python3 tests/book/book_keys.py
"""

MASK = (1 << 64) - 1


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Jsf:
    def __init__(self, warm_up):
        self.a, self.b, self.c, self.d = 0xF1EA5EED, 0xD4E12C77, 0xD4E12C77, 0xD4E12C77
        for _ in range(warm_up):
            self.next()

    def next(self):
        e = (self.a - rotl(self.b, 7)) & MASK
        self.a = self.b ^ rotl(self.c, 13)
        self.b = (self.c + rotl(self.d, 37)) & MASK
        self.c = (self.d + e) & MASK
        self.d = (e + self.a) & MASK
        return self.d


def draw_keys():
    rng = Jsf(73)
    piece = [[0] * 64 for _ in range(16)]
    en_passant = [0] * 64
    castling = [0] * 64
    for square in range(64):
        for code in range(16):
            piece[code][square] = rng.next()
        en_passant[square] = rng.next()
        castling[square] = rng.next()
    side = rng.next()
    return piece, en_passant, castling, side


PIECE_CODES = {c: i for i, c in enumerate("PNBRQK")}
PIECE_CODES.update({c: 8 + i for i, c in enumerate("pnbrqk")})
RIGHT_BITS = {"K": 1, "Q": 2, "k": 4, "q": 8}


def book_key(fen, keys):
    """fen: board, side, rights, en-passant square as the move maker leaves it."""
    piece, en_passant, castling, side = keys
    board, to_move, rights, ep = fen.split()[:4]
    key = 0
    square = 0  # a8 = 0, h1 = 63
    for ch in board:
        if ch == "/":
            continue
        if ch.isdigit():
            square += int(ch)
            continue
        key ^= piece[PIECE_CODES[ch]][square]
        square += 1
    rights_byte = 0 if rights == "-" else sum(RIGHT_BITS[c] for c in rights)
    key ^= castling[rights_byte]
    if ep != "-":
        key ^= en_passant[(ord(ep[0]) - ord("a")) + 8 * (ord("8") - ord(ep[1]))]
    if to_move == "b":
        key ^= side
    return key


# Positions after the moves named, with the en-passant square only where a pawn
# of the side to move attacks it.
POSITIONS = [
    ("", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"),
    ("e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"),
    ("e4 c5", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"),
    ("e4 c5 e5 d5", "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6"),
    ("e4 e5 Nf3 Nc6 Bc4 Bc5 O-O", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -"),
    ("d4 Nf6 c4 e6 Nc3 Bb4 Qc2 O-O a3 Bxc3+ Qxc3 b6 Rb1",
     "rnbq1rk1/p1pp1ppp/1p2pn2/8/2PP4/P1Q5/1P2PPPP/1RB1KBNR b K -"),
]

if __name__ == "__main__":
    keys = draw_keys()
    for moves, fen in POSITIONS:
        print('    {"%s", 0x%016xull},' % (moves, book_key(fen, keys)))
