// The program's one control flow: intro, settings loop, game loop, turn loop,
// closing scene and farewell.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/display/display.h"
#include "core/engine/engine.h"
#include "core/engine/search_table.h"
#include "core/flow/flow.h"
#include "core/interaction/interaction.h"
#include "core/record/pgn.h"
#include "core/sound/sound.h"
#include "platform/host.h"
#include "platform/keys.h"

namespace kivo {

namespace {

using namespace colour;

}  // namespace

int runGame(Platform& p, const VariantRules& r) {
    if (const std::string broken = checkRules(r); !broken.empty())
        throw std::logic_error(std::string(r.programName ? r.programName : "?") + ": inconsistent rules: " + broken);
    auto g = std::make_unique<GameState>();  // large: kept off the stack
    initGameState(*g, r, &p);
    g->settings.search.threads = p.run.searchThreads;
    g->settings.search.tableMb = p.run.searchTableMb;
    // The search's table is made now, before the game: where the system
    // cannot give the size asked for, a smaller one serves (said once).
    if (const int asked = g->settings.search.tableMb; asked > 0 && prepareSearchTable(*g) < asked)
        std::fprintf(stderr, "%s: --hash-mb %d: the system cannot give that much; the search's table has %d MB\n",
                     r.programName, asked, g->settings.search.tableMb);
    // Program start: the generator is seeded from the time of day (or --seed),
    // once for every program's flow.
    seedRng(g->rng, startSeed(p));
    g->showMoveHook = &showMove;
    g->promotionHook = &promptPromotion;
    g->drawSquareHook = &drawSquare;
    int code = exitStatus(ExitCode::Ok);
    try {
        code = r.runProgram ? r.runProgram(*g) : runProgram(*g);
    } catch (const ExitRequest&) {
        reportState(p, stateJson(*g));
        throw;
    }
    reportState(p, stateJson(*g));
    return code;
}

namespace {

// One round of the page's warm-up (ProgramHooks::warmUp): a state of its own,
// its 1 MB table kept from round to round and emptied for each.
void warmUpSearch(const VariantRules& r, std::shared_ptr<SearchTable>& table, int depth, int threads) {
    auto g = std::make_unique<GameState>();  // large: kept off the stack
    initGameState(*g, r, nullptr);
    if (!table) table = std::make_shared<SearchTable>(1);
    table->clear();
    g->engine.searchTable = table;
    g->settings.search.tableMb = 1;
    g->settings.search.threads = threads;
    g->searchDepth = static_cast<i16>(std::clamp(depth, 1, static_cast<int>(r.maxLevel)));
    for (int side = 0; side < 2; ++side) {
        Move best{};
        searchBestMove(*g, g->sideToMove, best, 0);
        applyMove(*g, g->position, best, -1);
        g->sideToMove = !g->sideToMove;
    }
}

}  // namespace

ProgramHooks programHooks(const VariantRules& rules) {
    ProgramHooks hooks{.name = rules.programName,
                       .introVersion = rules.versionText,
                       .game = [&rules](Platform& p) { return runGame(p, rules); },
                       .checkFen = rules.checkStartFen};
    hooks.warmUp = [&rules, table = std::shared_ptr<SearchTable>()](int depth, int threads) mutable {
        warmUpSearch(rules, table, depth, threads);
    };
    return hooks;
}

void writeConsoleLines(Console& c, std::span<const ConsoleLine> lines) {
    for (const ConsoleLine& l : lines) {
        if (l.setColour >= 0) conSetColour(c, l.setColour);
        std::string text(static_cast<size_t>(l.indent > 0 ? l.indent : 0), ' ');
        text += l.text;
        if (l.lineEnd) {
            conWriteLn(c, text);
        } else {
            conWrite(c, text);
        }
    }
}

void showIntro(GameState& g) {
    Platform& p = *g.platform;
    writeConsoleLines(p.console, g.rules->intro);
    while (conReadKey(p) != keys::Enter) {
    }
    conClear(p.console);
}

bool initGraphics(GameState& g) {
    Platform& p = *g.platform;
    if (!enterGraphics(p)) return false;
    // Solid lines of normal width are the only kind drawn; text is the 8x8
    // font magnified 2.
    setTextMagnification(p.screen, 2);
    return true;
}

void startGame(GameState& g) {
    const VariantRules& r = *g.rules;
    g.gameOver = false;
    g.previousScore = 0;
    g.lastScore = 0;
    g.halfMoveCount = r.startHalfMoveCount;
    g.clocks.whiteClock = ClockTime{};
    g.clocks.blackClock = ClockTime{};
    g.searchDepth = r.startDepthIsLevel ? g.settings.level : i16{1};
    g.position = g.startPosition;
    g.whiteKingSquare = g.startWhiteKing;
    g.blackKingSquare = g.startBlackKing;
    g.lastKey = 'b';
    g.humanSide = g.settings.chosenHumanSide;
    // A typed-in start position comes with its side to move.
    if (r.hasFixedStartPosition) g.sideToMove = true;
    g.gameRecord.clear();
    g.playedMoves.clear();
    g.gameStartWhite = g.sideToMove;
    ++g.gameNumber;
}

void showGameScreen(GameState& g) {
    Screen& s = g.platform->screen;
    clearScreen(s);
    setColour(s, Green);
    for (int left : {WhiteClockFrameLeft, BlackClockFrameLeft}) {
        const int right = left + ClockFrameWidth;
        for (int y : {ClockFrameTop, ClockFrameBottom}) drawLine(s, left, y, right, y);
        for (int x : {left, right}) drawLine(s, x, ClockFrameTop, x, ClockFrameBottom);
    }
    drawBoard(g, g.position);
    g.texts.blackClockText.clear();
    g.texts.whiteClockText.clear();
}

void playOneGame(GameState& g) {
    startGame(g);
    showGameScreen(g);
    runTurnLoop(g);
    reportState(*g.platform, stateJson(g));
    if (g.settings.soundOn) playEndTune(g);
}

void runTurnLoop(GameState& g) {
    Platform& p = *g.platform;
    const VariantRules& r = *g.rules;
    // The game goes to the host's game file the moment it ends, and as far
    // as it went after every turn, so that a run ended at any point (the
    // key test below, a question, a signal, a closed window) keeps it.
    std::optional<PgnGame> record;
    if (p.run.keepGame) record.emplace(g);
    bool kept = false;
    auto keep = [&] {
        if (kept || !record) return;
        kept = g.gameOver;
        keepGame(g, *record, g.gameOver ? GameText::Finished : GameText::SoFar);
    };
    try {
        do {
            g.clocks.turnStart = timeOfDay(p);
            playTurn(g);
            if (g.settings.bothSidesSame) g.humanSide = !g.humanSide;
            g.clocks.turnEnd = timeOfDay(p);
            updateClocks(g);
            g.previousScore = g.lastScore;
            g.sideToMove = !g.sideToMove;
            g.halfMoveCount = wrap16(g.halfMoveCount + 1);
            if (r.updateSearchDepth) {
                // The program's own policy includes its time-out and score tests.
                r.updateSearchDepth(g);
            } else {
                updateSearchDepth(g);
                if (g.settings.timeLimitOn) timeOutTest(g);
                testMateScore(g);
            }
            keep();
            if (keyWaiting(p)) {
                g.lastKey = static_cast<char>(readKey(p));
                if (g.lastKey == keys::Esc) g.gameOver = true;
            }
        } while (!g.gameOver);
        keep();
    } catch (const ExitRequest&) {
        // The run ends: the game as it stands (a move in the middle of its
        // display included).
        keep();
        throw;
    }
}

int runProgram(GameState& g) {
    Platform& p = *g.platform;
    showIntro(g);
    for (;;) {
        askModeColourSound(g);
        g.settings.level = askLevel(g);
        g.settings.timeLimitOn = askClock(g);
        if (!initGraphics(g)) return exitStatus(ExitCode::NoGraphics);
        do {
            playOneGame(g);
        } while (askPlayAnother(g));
        if (!askChangeSettings(g)) break;
    }
    runClosingScene(g);
    leaveGraphics(p);
    showFeedbackScreen(g);
    return exitStatus(ExitCode::Ok);
}

}  // namespace kivo
