// Developer tool: a thin command-line front over the library. Each subcommand
// prints its result as its last line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "book/book_build.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "book/opening_book.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/perft.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "eval/bitbases/bitbase.h"
#include "eval/bitbases/bitbase_archive.h"
#include "engine/bench.h"
#include "engine/engine_threads.h"
#include "engine/settings.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "platform/file_open.h"
#include "platform/file_write.h"
#include "platform/interrupts.h"
#include "search/iterative_deepening.h"
#include "search/reduction_tables.h"
#include "search/search_thread.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_registry.h"
#include "tools/bitbase_check.h"
#include "tools/bitbase_generator.h"
#include "tools/tool_arguments.h"
#include "tools/tool_data_files.h"
#include "tools/tool_outputs.h"
#include "tools/training_commands.h"

namespace {

bool readPosition(const char* fen, Position& pos) {
    if (parseFen(pos, fen, currentCastling)) return true;
    std::fprintf(stderr, "invalid FEN: %s\n", fen);
    return false;
}

int perftCommand(int argc, char** argv) {
    Position pos;
    int depth = 0;
    if (argc < 4 || !readInt(argv[2], "DEPTH", 0, 20, depth) || !readPosition(argv[3], pos)) return 2;
    std::printf("%" PRIu64 "\n", perft(pos, depth));
    return 0;
}

int divideCommand(int argc, char** argv) {
    Position pos;
    int depth = 0;
    if (argc < 4 || !readInt(argv[2], "DEPTH", 1, 20, depth) || !readPosition(argv[3], pos)) return 2;
    MoveList list;
    generateLegalMoves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < list.count; i++) {
        Position next = pos;
        makeMove(next, list.moves[i]);
        uint64_t n = perft(next, depth - 1);
        char text[MoveTextSize];
        moveToCoordinateText(text, list.moves[i], pos, chess960 != 0);
        std::printf("%s: %" PRIu64 "\n", text, n);
        total += n;
    }
    std::printf("%" PRIu64 "\n", total);
    return 0;
}

int hashCommand(int argc, char** argv) {
    Position pos;
    if (argc < 3 || !readPosition(argv[2], pos)) return 2;
    std::printf("%016" PRIx64 "\n", pos.hash);
    return 0;
}

// Loads the tables of DIR (a folder that is not there is an error) and prints
// the root probe: the move when there is one, then "wdl W dtz D" with D
// signed from the side to move's view.
int probeCommand(int argc, char** argv) {
    Position pos;
    if (argc < 4) return 2;
    if (!loadTablebaseFolders(argv[2])) return 1;
    if (!readPosition(argv[3], pos)) return 2;
    Move move;
    WdlResult wdl;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, pos, wdl, dtz);
    if (wdl == WdlResult::NoResult) {
        std::printf("no result\n");
        return 0;
    }
    if (isRealMove(move)) {
        char text[MoveTextSize];
        moveToCoordinateText(text, move, pos, chess960 != 0);
        std::printf("move %s\n", text);
    }
    int signedDtz = int(wdl) < 0 ? -int(dtz) : int(dtz);
    std::printf("wdl %d dtz %d\n", int(wdl), signedDtz);
    return 0;
}

int evalCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    initEvalParams();  // before the position is read: it keeps piece-square sums
    loadNetsNamingFaults();
    loadBitbasesNamingFaults();
    Position pos;
    if (!readPosition(argv[2], pos)) return 2;
    auto ctx = std::make_unique<EvalContext>();
    int score = evaluate(pos, *ctx);
    const char* path = evalPathName(ctx->lastPath);
    int netIndex = getMaterialEntry(*ctx, pos)->netIndex;
    if (ctx->lastPath == EvalPath::Network && netIndex >= 0)
        std::printf("path %s %s\n", path, positionNets[size_t(netIndex)]->name.c_str());
    else
        std::printf("path %s\n", path);
    std::printf("%d\n", score);
    return 0;
}

// Searches one position to DEPTH on one thread with a cleared table and prints
// "bestmove M score cp|mate N nodes N pv M ...".
int searchCommand(int argc, char** argv) {
    int depth = 0;
    if (argc < 4 || !readInt(argv[2], "DEPTH", 1, MaxSearchDepth, depth)) return 2;
    initEvalParams();  // before the position is read: it keeps piece-square sums
    loadNetsNamingFaults();
    loadBitbasesNamingFaults();
    initReductionTables();
    Position pos;
    if (!readPosition(argv[3], pos)) return 2;

    TranspositionTable table;
    if (!resizeTT(table, uint64_t(16) << 20)) return 1;
    auto thread = std::make_unique<SearchThread>();
    RepetitionTable repetitions;
    clearRepetitions(repetitions);
    prepareSearch(*thread, pos, table, repetitions, 0);
    thread->isMainThread = 1;  // a single thread: no helpers to wait for
    thread->timedSearch = 0;   // a fixed depth, no clock
    Move best;
    iterativeDeepening(best, depth, *thread);

    const PvLine& line = thread->pvLines[0];
    char bestText[MoveTextSize] = "none";
    if (isRealMove(best)) moveToCoordinateText(bestText, best, pos, chess960 != 0);
    int score = line.score;
    int mateDistance = (MateScore + 1 - std::abs(score)) / 2;  // moves, as "info score mate" counts them
    std::string scoreText = std::abs(score) > MateRangeScore
                                ? "mate " + std::to_string(score > 0 ? mateDistance : -mateDistance)
                                : "cp " + std::to_string(score);
    std::string pvText;
    Position replay = pos;
    for (uint32_t i = 0; i < line.pv.length && isRealMove(line.pv.moves[i]); i++) {
        Move m = line.pv.moves[i];
        if (!isMoveLegal(replay, m, true, KindAny)) break;
        char text[MoveTextSize];
        moveToCoordinateText(text, m, replay, chess960 != 0);
        if (!pvText.empty()) pvText += ' ';
        pvText += text;
        makeMove(replay, m);
    }
    std::printf("bestmove %s score %s nodes %" PRIu64 " pv %s\n", bestText, scoreText.c_str(), uint64_t(thread->nodes),
                pvText.c_str());
    return 0;
}

// The engine's own benchmark: the engine is started as the program starts it
// (settings defaults, one search thread) and its report is printed.
int benchCommand(int, char**) {
    setWbDefaults();
    setGuiDefaults();
    activateSettings(wbSettings);
    initEngine(engine, getIntSetting(activeSettings, "HashMB"), 1);
    std::string report = runBench();
    stopThreads(engine, 0);
    uint64_t nodes = 0, nps = 0;
    std::sscanf(report.c_str(), "BENCH\nposCount %*d\nnodes %" SCNu64 "\nnps %" SCNu64, &nodes, &nps);
    std::fputs(report.c_str(), stdout);
    std::printf("%" PRIu64 " nodes %" PRIu64 " nps\n", nodes, nps);
    return 0;
}

// The book editor's build options and save filter, given before the file names.
// Without them every game, ten moves of each and every position are taken.
struct BookBuildRequest {
    BookBuildOptions options;
    int minGames = 0;
    float whiteMinPercent = 0.0f, blackMinPercent = 0.0f;
    int firstFile = 2;  // argv index of OUT.obk
};

// The move numbers keep the editor's range of 1 to 30, the percentages its
// whole numbers.
bool parseBookOption(const char* name, const char* text, BookBuildRequest& request) {
    auto is = [name](const char* option) { return std::strcmp(name, option) == 0; };
    if (is("--games")) return readInt(text, name, 0, INT_MAX, request.options.maxGames);
    if (is("--moves")) return readInt(text, name, 1, 30, request.options.maxMoves);
    if (is("--first-move")) return readInt(text, name, 1, 30, request.options.firstMove);
    if (is("--min-games")) return readInt(text, name, 0, INT_MAX, request.minGames);
    float* percent = is("--white-percent")   ? &request.whiteMinPercent
                     : is("--black-percent") ? &request.blackMinPercent
                                             : nullptr;
    int whole = 0;
    if (!percent) std::fprintf(stderr, "unknown option %s\n", name);
    if (!percent || !readInt(text, name, 0, 100, whole)) return false;
    *percent = float(whole);
    return true;
}

bool parseBookBuildRequest(int argc, char** argv, BookBuildRequest& request) {
    int at = 2;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        if (at + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[at]);
            return false;
        }
        if (!parseBookOption(argv[at], argv[at + 1], request)) return false;
    }
    request.firstFile = at;
    return argc - at >= 2;
}

// Builds a book from the games of the PGN files and saves the positions that
// pass the filter. An interrupt ends the reading or the writing and leaves OUT
// as it was.
int bookBuildCommand(int argc, char** argv) {
    BookBuildRequest request;
    if (!parseBookBuildRequest(argc, argv, request)) return 2;
    const char* out = argv[request.firstFile];
    if (!outputCanBeWritten(out)) return 1;
    const std::atomic<bool>& stop = platform::catchInterrupts();
    bookBuildOptions = request.options;
    createOpeningBook();
    int games = 0;
    for (int i = request.firstFile + 1; i < argc && !stop; i++) {
        if (!inputIsReadable(argv[i]) || !outputIsNoInput(out, {argv[i]})) return 1;
        std::vector<std::string> notes;
        int read = buildBookFromPgn(argv[i], &notes, &stop);
        for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
        if (read == 0 && !stop) {
            std::fprintf(stderr, "cannot read games from %s\n", argv[i]);
            return 1;
        }
        games += read;
    }
    if (stop) {
        std::fprintf(stderr, "%s is not written: the run was interrupted\n", out);
        return 1;
    }
    int positions = openingBook->positionCount;
    // Counted from the book, not from the file: the output may be a device or a pipe.
    int saved = countSavedRecords(*openingBook, request.minGames, request.whiteMinPercent, request.blackMinPercent);
    // A book without a position would replace the earlier one with nothing.
    if (saved == 0) {
        const BookBuildOptions& taken = request.options;
        if (positions == 0)
            std::fprintf(stderr,
                         "%s is not written: the %d games gave no book position (moves %d to %d of each game are "
                         "taken)\n",
                         out, games, taken.firstMove, taken.maxMoves);
        else
            std::fprintf(stderr, "%s is not written: none of the %d positions passes the save filter\n", out,
                         positions);
        std::printf("%d games %d positions 0 saved\n", games, positions);
        return 1;
    }
    std::string error;
    if (!saveBook(*openingBook, out, request.minGames, request.whiteMinPercent, request.blackMinPercent, &error,
                  &stop)) {
        if (stop) std::fprintf(stderr, "%s is not written: the run was interrupted\n", out);
        else std::fprintf(stderr, "cannot save the book to %s%s%s\n", out, error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    std::printf("%d games %d positions %d saved\n", games, positions, saved);
    return 0;
}

// Lists the book moves of a position, one "MOVE VALUE" line each, in generator
// order; the last line counts them. A book that could not be read whole (not
// a book at all, cut short, unreadable) is named and fails the run: its moves
// are not all of the book's.
int bookMovesCommand(int argc, char** argv) {
    Position pos;
    if (argc < 4) return 2;
    createOpeningBook();
    // A relative name would be looked for beside the tool.
    const std::string book = std::filesystem::absolute(argv[2]).string();
    if (!loadBook(book)) {
        // The book's error line names the file alone.
        inputIsReadable(book);
        return 1;
    }
    if (!readPosition(argv[3], pos)) return 2;
    Move moves[MaxMoves];
    int16_t values[MaxMoves];
    int count = probeBook(*openingBook, pos, moves, values, MaxMoves);
    for (int i = 0; i < count; i++) {
        char text[MoveTextSize];
        moveToCoordinateText(text, moves[i], pos, chess960 != 0);
        std::printf("%s %d\n", text, int(values[i]));
    }
    std::printf("%d book moves\n", count);
    return openingBook->loadProblem.empty() ? 0 : 1;
}

// The ending of the name; null, having named it and the endings there are,
// when there is none.
const BitbaseEnding* endingNamed(const char* name) {
    if (const BitbaseEnding* ending = findBitbaseEnding(name)) return ending;
    std::fprintf(stderr, "no ending %s; the endings:", name);
    for (const BitbaseEnding& ending : bitbaseEndings()) std::fprintf(stderr, " %s", ending.name);
    std::fprintf(stderr, "\n");
    return nullptr;
}

// Solves the named endings (all eight when none is named, in the order given)
// and writes the bitbase container to OUT once all are made; endings not
// named keep an empty record, which never answers. Prints the time of each
// ending and the record it gave. An interrupt ends the solving and leaves OUT
// as it was: a container replaced before all its endings are made would have
// lost the others.
int bitbaseGenerateCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    constexpr int Threads = 4;
    const char* out = argv[2];
    std::vector<const BitbaseEnding*> wanted;
    for (int i = 3; i < argc; i++) {
        const BitbaseEnding* ending = endingNamed(argv[i]);
        if (!ending) return 2;
        wanted.push_back(ending);
    }
    if (wanted.empty())
        for (const BitbaseEnding& ending : bitbaseEndings()) wanted.push_back(&ending);
    // Known before the solving, which takes minutes: an output that cannot be
    // written (its folder missing, a folder at its name, a file the user may
    // not write). Interrupts are caught before the temporary file is there.
    if (!outputCanBeWritten(out)) return 1;
    const std::atomic<bool>& stop = platform::catchInterrupts();
    platform::FileWrite file(out, platform::WriteKind::Replace, platform::WriteContent::Binary);
    if (!file.isOpen()) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, file.error().c_str());
        return 1;
    }
    EndgameSolver solver(Threads, &stop);
    std::vector<ByteVector> records(BitbaseCount, emptyBitbaseRecord());
    for (const BitbaseEnding* ending : wanted) {
        auto start = std::chrono::steady_clock::now();
        solver.prepare(parseMaterial(ending->material));
        if (stop) break;
        BuiltRecord record = buildBitbaseRecord(*ending, solver, Threads);
        if (stop) break;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %.1f s, %" PRIu64 " legal indices, %" PRIu64 " set, block %u, fill %s, record %zu bytes\n",
                    ending->name, seconds, record.legal, record.set, record.blockSize, fillRuleName(record.fill),
                    record.bytes.size());
        records[size_t(ending->record)] = record.bytes;
        std::fflush(stdout);
    }
    if (stop) {
        std::fprintf(stderr, "%s is not written: the run was interrupted\n", out);
        return 1;
    }
    ByteVector content;
    for (const ByteVector& r : records) content.insert(content.end(), r.begin(), r.end());
    ByteVector archive = buildBitbaseArchive(content);
    if (!file.write(archive.data(), archive.size()) || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, file.error().c_str());
        return 1;
    }
    std::printf("decoded %zu bytes, file %zu bytes\n", content.size(), archive.size());
    for (const auto& [material, table] : solver.tables())
        if (table) std::printf("table %s: %.1f s\n", material.name().c_str(), table->seconds);
    return 0;
}

// More random indices than the largest ending has would only repeat them;
// SAMPLES 0 takes every index once.
int64_t mostVerifySamples() {
    uint64_t most = 0;
    for (const BitbaseEnding& ending : bitbaseEndings()) most = std::max(most, ending.bits);
    return int64_t(most);
}

// Compares the bitbases of DIR/EndgameBitbases.egb with the Syzygy tables of
// TABLES: every legal index of each ending (or SAMPLES random ones), probed
// through the evaluation's bitbase probe. Missing folders or a container
// that cannot be read are errors, and so is a run that compared nothing: a
// check that answered nothing has not passed.
int bitbaseVerifyCommand(int argc, char** argv) {
    if (argc < 4 || argc > 5) return 2;
    int64_t samples = 0;
    if (argc == 5 && !readWholeNumber(argv[4], "SAMPLES", 0, mostVerifySamples(), samples)) return 2;
    const std::string container = std::string(argv[2]) + "/" + BitbaseFileName;
    if (!directoryIsThere(argv[2]) || !inputIsReadable(container) || !loadTablebaseFolders(argv[3])) return 1;
    initEvalParams();
    std::string problem;
    int loaded = loadEndgameBitbases(argv[2], &problem);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    std::printf("%d bitbases loaded\n", loaded);
    uint64_t compared = 0;
    for (const BitbaseEnding& ending : bitbaseEndings()) {
        if (ending.record == BitbaseKPPKP || endgameBitbases[ending.record].empty()) continue;
        BitbaseAgreement a = checkBitbaseAgainstTables(ending, uint64_t(samples), 1);
        compared += a.agree + a.disagree + a.unrepresentable;
        std::printf("%s: %" PRIu64 " positions, %" PRIu64 " agree, %" PRIu64 " disagree, %" PRIu64
                    " unrepresentable, %" PRIu64 " unanswered%s%s%s%s\n",
                    ending.name, a.positions, a.agree, a.disagree, a.unrepresentable, a.noAnswer,
                    a.firstDisagreement.empty() ? "" : "; first disagreement ", a.firstDisagreement.c_str(),
                    a.firstUnrepresentable.empty() ? "" : "; first unrepresentable ", a.firstUnrepresentable.c_str());
        std::fflush(stdout);
    }
    if (compared > 0) return 0;
    std::fprintf(stderr, "nothing compared: no position had an answer from both %s and the tables of %s\n",
                 container.c_str(), argv[3]);
    return 1;
}

// Solves ENDING (a solved-table cache in VELKIN_SOLVER_CACHE makes this quick)
// and checks every legal position of its record forwards against its successors.
int bitbaseConsistencyCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    const BitbaseEnding* ending = endingNamed(argv[2]);
    if (!ending) return 2;
    EndgameSolver solver(4);
    solver.prepare(parseMaterial(ending->material));
    SolverConsistency c = checkSolverConsistency(*ending, solver);
    std::printf("%s: %" PRIu64 " positions, %" PRIu64 " inconsistent%s%s\n", ending->name, c.positions,
                c.inconsistent, c.firstInconsistent.empty() ? "" : "; first ", c.firstInconsistent.c_str());
    return c.inconsistent ? 1 : 0;
}

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

constexpr Command Commands[] = {
    {"perft", perftCommand, "perft DEPTH \"FEN\""},
    {"divide", divideCommand, "divide DEPTH \"FEN\""},
    {"hash", hashCommand, "hash \"FEN\""},
    {"eval", evalCommand, "eval \"FEN\""},
    {"probe", probeCommand, "probe DIR \"FEN\""},
    {"search", searchCommand, "search DEPTH \"FEN\""},
    {"bench", benchCommand, "bench"},
    {"book-build", bookBuildCommand, "book-build [--games N] [--moves N] [--first-move N] [--min-games N] [--white-percent P] [--black-percent P] OUT.obk PGN..."},
    {"book-moves", bookMovesCommand, "book-moves BOOK \"FEN\""},
    {"bitbase-verify", bitbaseVerifyCommand, "bitbase-verify EGB-DIR SYZYGY-DIR [SAMPLES]"},
    {"bitbase-consistency", bitbaseConsistencyCommand, "bitbase-consistency ENDING"},
    {"bitbase-generate", bitbaseGenerateCommand, "bitbase-generate OUT.egb [KPK|KPKP|KPPK|KPPKP|KQKP|KRKP|KNPK|KBPK...]"},
    {"position-set", positionSetCommand, "position-set NAME [--force] [--threads N] [--syzygy DIRS]"},
    {"make-set", makeSetCommand, "make-set OUT.epd INPUT... [--depth N] [--threads N] [--picks N] [--weight W] [--random PERCENT] [--quiet] [--chess960] [--agree] [--blend] [--qsearch-only] [--syzygy DIRS] [--seed S]"},
    {"score-epd", scoreEpdCommand, "score-epd IN.epd|IN.pgn OUT.epd DEPTH THREADS [same options as make-set]"},
    {"export-training", exportTrainingCommand, "export-training ROOT EPD NET..."},
    {"net-eval", netEvalCommand, "net-eval ROOT NET < FENS"},
    {"filter-epd", filterEpdCommand, "filter-epd NET OUT.epd PGN..."},
    {"openings", openingsCommand, "openings OUT.epd COUNT PLIES SEED [--depth D] [--max-score CP]"},
    {"save-binary", saveBinaryCommand, "save-binary ROOT OUT.nwt"},
    {"label-error", labelErrorCommand, "label-error EPD [--nets DIR]"},
};

}  // namespace

int main(int argc, char** argv) {
    initZobristKeys();
    initBoardTables();
    for (const Command& c : Commands)
        if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) {
            int rc = c.run(argc, argv);
            if (rc == 2) std::fprintf(stderr, "usage: velkin-tool %s\n", c.usage);
            // A command that catches interrupts has ended early and removed
            // what it was writing.
            if (platform::interruptName()) {
                std::fprintf(stderr, "velkin-tool %s: interrupted by %s\n", c.name, platform::interruptName());
                return platform::interruptExitStatus();
            }
            return rc;
        }
    std::fprintf(stderr, "usage: velkin-tool COMMAND ...\n");
    for (const Command& c : Commands) std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}
