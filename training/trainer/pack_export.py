#!/usr/bin/env python3
"""Packs exports for our trainer: python3 pack_export.py DIR NET... keeps of
each net's NAMEData.dat in DIR only the columns of every row's ones
(NAMEOnes.u16 and NAMECounts.u8, about a sixteenth of its size) and removes
it; the trainer reads either form. The nets pipeline packs each chunk's
export, which would otherwise take tens of gigabytes."""

import os
import sys

import numpy as np

import net_trainer

ROWS_AT_ONCE = 65536


def pack(name):
    row_length, _ = net_trainer.read_struct(name + "Struct.txt")
    count = os.path.getsize(name + "Labels.dat") // 4
    if os.path.getsize(name + "Data.dat") != row_length * count:
        raise ValueError(f"{name}: the data does not match its labels")
    data = np.memmap(name + "Data.dat", dtype=np.uint8, mode="r", shape=(count, row_length)) if count else []
    with open(name + net_trainer.PACKED_ONES + ".part", "wb") as ones, \
            open(name + net_trainer.PACKED_COUNTS + ".part", "wb") as counts:
        for start in range(0, count, ROWS_AT_ONCE):
            rows = np.asarray(data[start:start + ROWS_AT_ONCE])
            if rows.max(initial=0) > 1 or rows.sum(axis=1).max(initial=0) > 255:
                raise ValueError(f"{name}: rows of other than a few ones cannot be packed")
            r, c = np.nonzero(rows)
            c.astype("<u2").tofile(ones)
            np.bincount(r, minlength=len(rows)).astype(np.uint8).tofile(counts)
    for suffix in (net_trainer.PACKED_ONES, net_trainer.PACKED_COUNTS):
        os.replace(name + suffix + ".part", name + suffix)
    os.remove(name + "Data.dat")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    try:
        for net in argv[2:]:
            pack(os.path.join(argv[1], net))
    except (OSError, ValueError) as error:
        print(f"pack_export.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
