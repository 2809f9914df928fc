"""The PGN reader as `book-build` and `make-set` use it on files that a user
may have: escape lines and rest-of-line comments, moves written without move
numbers, blank lines among a game's tags, and games that cannot be read
whole (a FEN tag that does not read, a game of another variant than chess, a
variation, comment or bracket left open, a movetext longer than the reader's
buffer), each of which is named with what of it was lost; a tag line in a
comment that closes, which stays in its game however many it quotes; games
whose tags are none of the usual ones, games without tags, games without a
Result tag, files joined with their byte-order marks, null moves written as
zeros and losses on time written with a capital.

Usage: pgn_reader_tool_test.py VELKIN-TOOL CASE"""

import os
import subprocess
import sys

import tool_checks
from tool_checks import Checks

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
# After 1. e4 e5 2. Nf3 Nc6.
AFTER_NC6 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"


def run(tool, args):
    # The limit only keeps a hanging command from holding the run.
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=300)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def game(movetext, tags=""):
    return '[Event "x"]\n[Result "*"]\n%s\n%s\n\n' % (tags, movetext)


def book_moves(tool, book, fen):
    """The book's moves of the position, as coordinate texts."""
    result = run(tool, ["book-moves", book, fen])
    return [line.split()[0] for line in result.stdout.splitlines()
            if line and not line.startswith("info") and not line.endswith("book moves")]


def escape_lines_and_line_comments_are_not_played(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, '[Event "a"]\n[Result "1-0"]\n%escape line: [White "z"]\n; a comment line among the tags\n'
               '[White "w"]\n\n%annotated by X: 1. h4 h5\n1. e4 e5 ; 3. Bb5 would be the Spanish\n'
               '2. Nf3 Nc6 1-0\n')
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("1 games 4 positions"), "one game of four plies", result)
    c.check(result.stderr == "", "nothing is named", result)
    c.check(book_moves(tool, book, START) == ["e2e4"], "1. h4 of the escape line is not in the book", result)
    c.check(book_moves(tool, book, AFTER_NC6) == [], "3. Bb5 of the comment is not played", result)


def moves_without_numbers_are_played(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, game("1. e4 e5 Nf3 Nc6 Bb5 a6 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stderr == "", "the game is read whole", result)
    c.check(result.stdout.startswith("1 games 6 positions"), "all six plies are added", result)
    c.check(book_moves(tool, book, AFTER_NC6) == ["f1b5"], "3. Bb5 follows 2... Nc6", result)


def games_not_read_whole_are_named(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    # 202 plies of knights going out and back, each with a comment: far more
    # than the reader's 100000 bytes.
    comment = " {%s}" % ("long engine output " * 30)
    shuffle = ["Nf3", "Nf6", "Ng1", "Ng8"]
    long_moves = []
    for ply in range(202):
        number = "%d. " % (ply // 2 + 1) if ply % 2 == 0 else ""
        long_moves.append(number + shuffle[ply % 4] + comment)
    bad_fen = '[FEN "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]\n'
    write(pgn, game("1. e4 e5 2. Nf3 Nc6 *")
          + game("1. e4 e5 *", bad_fen)
          + game("1. e4 (1. d4 e5 2. Nf3 Nc6 3. c4 *")
          + game("1. d4 d5 {a comment that is never closed 2. c4 *")
          + game(" ".join(long_moves) + " *")
          + game("1. c4 c5 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("6 games "), "every game is counted", result)
    lines = result.stderr.splitlines()
    expected = [
        "The FEN tag of game 2 in %s does not read; the game is passed over" % pgn,
        "A variation opened after move 1. e4 of game 3 in %s is not closed; the game is read up to it" % pgn,
        "A comment opened after move 1... d5 of game 4 in %s is not closed; the game is read up to it" % pgn,
    ]
    c.check(lines[:3] == expected, "the FEN tag and the open blocks are named", result)
    # The buffer ends inside a comment's word, which is left out whole with
    # all after it; the last move before it is White's 87th.
    long_text = " ".join(long_moves) + " *\n\n"  # with the empty line before the next game
    kept = long_text[:100000].rfind(" ") + 1
    c.check(len(lines) > 3 and lines[3] == "The movetext of game 5 in %s is longer than 100000 bytes: its last %d "
            "bytes are lost, and the last move read is 87. Nf3" % (pgn, len(long_text) - kept),
            "the cut game is named with the bytes lost and its last move", result)
    c.check(lines[4:] == [
        "1 game of %s passed over for a FEN tag that does not read" % pgn,
        "2 games of %s read up to a variation, comment or bracket that is not closed" % pgn,
        "1 game of %s cut at the reader's buffer" % pgn,
    ], "each kind of loss is counted", result)
    c.check(not any(line.startswith("Cannot play") for line in lines), "no move is blamed", result)
    c.check(sorted(book_moves(tool, book, START)) == ["c2c4", "d2d4", "e2e4", "g1f3"],
            "the moves before each loss are in the book, and the games after them", result)


def games_of_other_variants_are_passed_over(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, game("1. e4 e5 *", '[Variant "Standard"]')
          + game("1. d4 d5 2. c4 e6 3. Nc3 Nf6 *", '[Variant "Three-check"]')
          + game("1. d4 d5 2. Nf3 Nf6 3. P@e5 *", '[Variant "Crazyhouse"]')
          + game("1. c4 *", '[Variant "Chess 960"]\n[FEN "%s"]' % START)
          + game("1. d4 e5 *", '[Variant "Atomic"]')
          + game("1. Nf3 *", '[Variant "From Position"]\n[FEN "%s"]' % START))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("6 games 4 positions"), "the chess games' four plies only", result)
    c.check(result.stderr.splitlines() == [
        "The variant of game 2 in %s is Three-check, not chess; the game is passed over" % pgn,
        "The variant of game 3 in %s is Crazyhouse, not chess; the game is passed over" % pgn,
        "The variant of game 5 in %s is Atomic, not chess; the game is passed over" % pgn,
        "3 games of %s passed over for a variant other than chess" % pgn,
    ], "each game of another variant is named, and they are counted", result)
    c.check("d2d4" not in book_moves(tool, book, START), "no move of another variant is in the book", result)

    # Training positions: the Three-check game gives none.
    pgn = os.path.join(work, "decided.pgn")
    epd = os.path.join(work, "set.epd")
    long_game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0"
    write(pgn, game(long_game.replace("1. e4 e5", "1. d4 d5"), '[Variant "Three-check"]').replace("*", "1-0"))
    result = run(tool, ["make-set", epd, pgn, "--depth", "1", "--picks", "4", "--seed", "3"])
    c.check("The variant of game 1 in %s is Three-check, not chess; the game is passed over" % pgn in result.stderr,
            "make-set names the game of another variant", result)
    c.check(result.returncode != 0 and not os.path.exists(epd), "make-set takes no position of it", result)


def blank_lines_among_tags_keep_one_game(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, '[Event "one"]\n\n[Site "?"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n'
               '[Event "two"]\n\n[Site "?"]\n[Result "0-1"]\n\n1. d4 d5 2. c4 Qa9 0-1\n')
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("2 games 9 positions"), "two games of six and three plies", result)
    c.check(result.stderr.splitlines() == [
        "Cannot play move 2... Qa9 of game 2 in %s; the game is read up to it" % pgn,
        "1 game of %s read up to a move that cannot be played" % pgn,
    ], "the note names the game by its number in the file", result)


def tag_lines_in_a_comment_stay_in_it(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, game('1. e4 e5 2. Nf3 {A comment that spans\n[Annotator "Someone"]\nlines} 2... Nc6 3. Bb5 a6 *')
          + game("1. d4 d5 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("2 games 8 positions"), "two games of six and two plies", result)
    c.check(result.stderr == "", "both games are read whole", result)
    c.check(book_moves(tool, book, AFTER_NC6) == ["f1b5"], "3. Bb5 after the comment is in the book", result)


def tag_lines_quoted_with_text_between_stay_in_the_comment(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, '[Event "a"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 {The same line was played in\n'
               '[Event "Club championship"]\nand later in\n[Event "Winter open"]\nwith the same result.} '
               '3... a6 4. Ba4 Nf6 5. O-O 1-0\n\n' + game("1. d4 d5 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("2 games 11 positions"), "two games of nine and two plies", result)
    c.check(result.stderr == "", "both games are read whole", result)
    c.check(book_moves(tool, book, AFTER_NC6) == ["f1b5"], "3. Bb5 before the comment is in the book", result)


# Files saved with a byte-order mark (as Notepad saves them) and joined with
# cat: the mark before a later game's first tag hides neither the tag nor,
# for a FEN tag, the game's start.
def files_joined_with_cat_keep_every_first_tag(tool, work, c):
    mark = "\ufeff"
    castle_fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1"
    files = [
        '[Event "a"]\n[Result "1-0"]\n\n1. e4 e5 1-0\n',
        '[FEN "%s"]\n[SetUp "1"]\n\n1. O-O Kd7 *\n' % castle_fen,
        '[White "w"]\n\n1. d4 d5 0-1\n',
    ]
    pgn = os.path.join(work, "joined.pgn")
    with open(pgn, "w", encoding="utf-8") as f:
        f.write("".join(mark + text for text in files))
    book = os.path.join(work, "out.obk")
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stderr == "", "every game is read whole", result)
    c.check(result.stdout.startswith("3 games 6 positions"), "three games of two plies", result)
    c.check(book_moves(tool, book, castle_fen) == ["e1g1"], "the second game starts at its FEN", result)


# Games with tags but no Result tag (or "*" there) take the result of the
# marker that ends their moves, as games without tags do.
def games_without_a_result_tag_take_their_markers(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    epd = os.path.join(work, "scored.epd")
    tags = '[Event "e"]\n[White "w"]\n[Black "b"]\n%s\n'
    write(pgn, tags % "" + "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0\n\n"
          + tags % '[Result "*"]\n'
          + "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 0-1\n")
    result = run(tool, ["score-epd", pgn, epd, "1", "1", "--qsearch-only", "--picks", "2", "--seed", "3"])
    c.check(result.returncode == 0, "score-epd: exit 0", result)
    lines = open(epd).read().splitlines() if os.path.exists(epd) else []
    labels = [line.split('"')[1] for line in lines]
    c.check(labels == ["1.000", "1.000", "0.000", "0.000"], "each game's positions carry its marker: %r" % labels,
            result)


def an_unclosed_bracket_is_named(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    book = os.path.join(work, "out.obk")
    write(pgn, game("1. e4 [ e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 *") + game("1. d4 [%clk 0:01] d5 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("2 games 3 positions"), "the first game up to the bracket, the second whole",
            result)
    c.check(result.stderr.splitlines() == [
        "A bracket opened after move 1. e4 of game 1 in %s is not closed; the game is read up to it" % pgn,
        "1 game of %s read up to a variation, comment or bracket that is not closed" % pgn,
    ], "the bracket is named and counted", result)


# Copy Game of a game from a set-up position, as the window copies it: FEN and
# SetUp tags, padded long-algebraic moves, no result.
PAWN_FEN = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
COPIED_SETUP_GAME = '[FEN "%s"]\n[SetUp "1"]\n\n1. e2-e4   Ke8-d7  \n2. Ke1-d2  ' % PAWN_FEN


def tags_outside_the_usual_ten_open_games(tool, work, c):
    book = os.path.join(work, "out.obk")
    pgn = os.path.join(work, "games.pgn")
    # Counted as python-chess counts them.
    files = [
        ("a set-up game after a game",
         '[Event "a"]\n[Result "*"]\n\n1. e4 *\n\n[FEN "%s"]\n[SetUp "1"]\n\n1. e4 *\n' % PAWN_FEN, 2, 2),
        ("the program's own copy of a set-up game", COPIED_SETUP_GAME + "\n", 1, 3),
        ("two such copies", COPIED_SETUP_GAME + "\n" + COPIED_SETUP_GAME + "\n", 2, 3),
        ("indented tags", '  [Event "a"]\n\n1. e4 *\n  [Event "b"]\n[ Site "x" ]\n\n1. d4 *\n', 2, 2),
    ]
    for what, text, games, positions in files:
        write(pgn, text)
        result = run(tool, ["book-build", book, pgn])
        c.check(result.returncode == 0, "%s: book-build: exit 0" % what, result)
        c.check(result.stdout.startswith("%d games %d positions" % (games, positions)),
                "%s: %d games of %d positions in all" % (what, games, positions), result)
        c.check(result.stderr == "", "%s: every game is read whole" % what, result)

    # lichess's variant exports: a Variant tag alone opens each game.
    antichess = ''.join('[Variant "Antichess"]\n\n%s\n\n' % moves
                        for moves in ("1. e3 b5 2. Bxb5 c6 3. Bxc6 Nxc6 0-1", "1. g3 e6 2. Bh3 Qg5 1-0",
                                      "1. b4 e5 2. b5 Bxb4 1/2-1/2"))
    write(pgn, antichess + '[Event "chess"]\n\n1. d4 d5 *\n')
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "variant games: book-build: exit 0", result)
    c.check(result.stdout.startswith("4 games 2 positions"), "four games, the chess game's two plies", result)
    c.check(result.stderr.splitlines() == [
        "The variant of game %d in %s is Antichess, not chess; the game is passed over" % (n, pgn) for n in (1, 2, 3)
    ] + ["3 games of %s passed over for a variant other than chess" % pgn],
        "each Antichess game is named and counted", result)
    c.check(book_moves(tool, book, START) == ["d2d4"], "no Antichess move is in the book", result)


def games_without_tags_are_games(tool, work, c):
    book = os.path.join(work, "out.obk")
    pgn = os.path.join(work, "games.pgn")
    # As pgn-extract --notags writes six games.
    notags = ("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n1. d4 d5 2. c4 e6 0-1\n\n1. c4 c5 1/2-1/2\n\n"
              "1. Nf3 Nf6 *\n\n1. e4 c5 2. Nf3 d6 1-0\n\n1. b3 Qa9 0-1\n\n")
    write(pgn, notags)
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stdout.startswith("6 games 18 positions"), "six games of 19 plies, 1. e4 twice", result)
    c.check(result.stderr.splitlines() == [
        "Cannot play move 1... Qa9 of game 6 in %s; the game is read up to it" % pgn,
        "1 game of %s read up to a move that cannot be played" % pgn,
    ], "the games are numbered in the file", result)
    c.check(sorted(book_moves(tool, book, START)) == ["b2b3", "c2c4", "d2d4", "e2e4", "g1f3"],
            "every game's first move is in the book", result)

    # Training positions: each game's result is its termination marker.
    write(pgn, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0\n\n"
               "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 0-1\n\n")
    epd = os.path.join(work, "set.epd")
    result = run(tool, ["make-set", epd, pgn, "--depth", "1", "--picks", "2", "--seed", "3"])
    c.check(result.returncode == 0, "make-set: exit 0", result)
    lines = open(epd).read().splitlines() if os.path.exists(epd) else []
    c.check(len(lines) == 4, "make-set: two positions of each game", result)

    write(pgn, '[Event "a"]\n[Result "1-0"]\n\n1. e4 1-0\n\n1. d4 0-1\n')
    result = run(tool, ["book-build", book, pgn])
    c.check(result.stdout.startswith("2 games 2 positions"), "a game without tags after a tagged one", result)
    c.check(sorted(book_moves(tool, book, START)) == ["d2d4", "e2e4"], "both games are in the book", result)


def zeros_are_the_null_move(tool, work, c):
    book = os.path.join(work, "out.obk")
    pgn = os.path.join(work, "games.pgn")
    after_e4_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"
    write(pgn, game("1. e4 0000 2. e5 0000 3. Nf3 *"))
    result = run(tool, ["book-build", book, pgn])
    c.check(result.returncode == 0, "book-build: exit 0", result)
    c.check(result.stderr == "", "the game is read whole", result)
    c.check(book_moves(tool, book, after_e4_e5) == [], "Black never plays e5: 0000 passes the move", result)
    c.check(book_moves(tool, book, START) == ["e2e4"], "1. e4 is in the book", result)


def a_loss_on_time_is_one_in_any_case(tool, work, c):
    pgn = os.path.join(work, "games.pgn")
    long_game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0"
    for n, termination in enumerate(("Time forfeit", "time forfeit")):
        epd = os.path.join(work, "set%d.epd" % n)
        write(pgn, '[Event "Rated Blitz game"]\n[Result "1-0"]\n[Termination "%s"]\n\n%s\n\n'
              % (termination, long_game))
        result = run(tool, ["make-set", epd, pgn, "--depth", "1", "--picks", "4", "--seed", "3"])
        c.check("1 lost on time" in result.stdout + result.stderr, "%s: the game is lost on time" % termination,
                result)
        c.check(result.returncode != 0 and not os.path.exists(epd), "%s: no position of it is taken" % termination,
                result)


CASES = {
    "EscapeLinesAndLineCommentsAreNotPlayed": escape_lines_and_line_comments_are_not_played,
    "MovesWithoutNumbersArePlayed": moves_without_numbers_are_played,
    "GamesNotReadWholeAreNamed": games_not_read_whole_are_named,
    "GamesOfOtherVariantsArePassedOver": games_of_other_variants_are_passed_over,
    "BlankLinesAmongTagsKeepOneGame": blank_lines_among_tags_keep_one_game,
    "AnUnclosedBracketIsNamed": an_unclosed_bracket_is_named,
    "TagLinesInACommentStayInIt": tag_lines_in_a_comment_stay_in_it,
    "TagsOutsideTheUsualTenOpenGames": tags_outside_the_usual_ten_open_games,
    "GamesWithoutTagsAreGames": games_without_tags_are_games,
    "ZerosAreTheNullMove": zeros_are_the_null_move,
    "ALossOnTimeIsOneInAnyCase": a_loss_on_time_is_one_in_any_case,
    "TagLinesQuotedWithTextBetweenStayInTheComment": tag_lines_quoted_with_text_between_stay_in_the_comment,
    "FilesJoinedWithCatKeepEveryFirstTag": files_joined_with_cat_keep_every_first_tag,
    "GamesWithoutAResultTagTakeTheirMarkers": games_without_a_result_tag_take_their_markers,
}


if __name__ == "__main__":
    sys.exit(tool_checks.run_named_case(CASES, Checks()))
