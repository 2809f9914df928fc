#!/usr/bin/python3
"""Draws the board pictures of the Windows interface: 24 piece images of
128 by 128 pixels (each piece on the light and on the dark square colour,
24-bit BMP), the two 64 by 64 square images (8-bit BMP) and the program icon.

The pieces are the chess glyphs of the DejaVu Sans font (Debian's
fonts-dejavu-core), rendered with Pillow (python3-pil). A piece's body is the
inside of its outline glyph, found by flood-filling the outside, so a white
piece is a light body with a dark outline and a black piece a dark body with
a thin light rim that keeps it readable on the dark squares.

The output is committed; run this again only to change the pictures:
    tools/make_piece_bitmaps.py [OUTPUT_DIRECTORY]   (default gui/win32/bitmaps)
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# The same greys that the board uses for empty squares.
LIGHT_SQUARE = (0xC0, 0xC0, 0xC0)
DARK_SQUARE = (0x80, 0x80, 0x80)
WHITE_BODY = (0xF8, 0xF4, 0xE8)
WHITE_LINE = (0x10, 0x10, 0x10)
BLACK_BODY = (0x18, 0x18, 0x18)
BLACK_DETAIL = (0xB0, 0xB0, 0xB0)
BLACK_RIM = (0xE0, 0xE0, 0xE0)

SIZE = 128
SCALE = 4  # drawn four times larger, then reduced, for smooth edges
PIECES = [("pawn", "\u2659"), ("knight", "\u2658"), ("bishop", "\u2657"),
          ("rook", "\u2656"), ("queen", "\u2655"), ("king", "\u2654")]


def glyph_masks(glyph):
    """The outline glyph and its solid twin as one-channel pictures, both
    placed where the outline glyph is centred on the square."""
    big = SIZE * SCALE
    font = ImageFont.truetype(FONT, int(big * 0.82))
    left, top, right, bottom = ImageDraw.Draw(Image.new("L", (1, 1))).textbbox((0, 0), glyph, font=font)
    x = (big - (right - left)) // 2 - left
    y = (big - (bottom - top)) // 2 - top
    masks = []
    for text in (glyph, chr(ord(glyph) + 6)):
        mask = Image.new("L", (big, big), 0)
        ImageDraw.Draw(mask).text((x, y), text, fill=255, font=font)
        masks.append(mask.point(lambda v: 255 if v >= 128 else 0))
    return masks


def body_mask(outline):
    """Everything that the outline encloses, the outline included."""
    outside = outline.copy()
    ImageDraw.floodfill(outside, (0, 0), 128)
    return outside.point(lambda v: 0 if v == 128 else 255)


def piece_image(glyph, white, square):
    big = SIZE * SCALE
    outline, solid = glyph_masks(glyph)
    body = body_mask(outline)
    picture = Image.new("RGB", (big, big), square)
    if white:
        picture.paste(WHITE_BODY, mask=body)
        picture.paste(WHITE_LINE, mask=outline)
    else:
        rim = body.filter(ImageFilter.MaxFilter(2 * SCALE + 1))
        picture.paste(BLACK_RIM, mask=rim)
        picture.paste(BLACK_BODY, mask=body)
        # The gaps that the solid glyph leaves inside the body are its detail lines.
        picture.paste(BLACK_DETAIL, mask=ImageChops.subtract(body, solid))
    return picture.resize((SIZE, SIZE), Image.LANCZOS)


def square_image(colour):
    picture = Image.new("P", (64, 64), 0)
    picture.putpalette(list(colour) + [0, 0, 0] * 255)
    return picture


def icon_image():
    picture = piece_image("\u2658", True, LIGHT_SQUARE)
    frame = ImageDraw.Draw(picture)
    frame.rectangle((0, 0, SIZE - 1, SIZE - 1), outline=(0x44, 0x44, 0x44), width=6)
    return picture


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "gui", "win32", "bitmaps")
    os.makedirs(out, exist_ok=True)
    for set_number, square in ((1, LIGHT_SQUARE), (2, DARK_SQUARE)):
        for colour, white in (("w", True), ("b", False)):
            for name, glyph in PIECES:
                path = os.path.join(out, "%s%s%d.bmp" % (colour, name, set_number))
                piece_image(glyph, white, square).save(path, "BMP")
        square_image(square).save(os.path.join(out, "square%d.bmp" % set_number), "BMP")
    icon_image().save(os.path.join(out, "chess.ico"), "ICO", sizes=[(16, 16), (32, 32), (48, 48)],
                      bitmap_format="bmp")


if __name__ == "__main__":
    main()
