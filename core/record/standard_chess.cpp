/*
 * Generates, plays, names and parses chess moves on a square board whose size and options come
 * from the variant's Ruleset. A Board holds signed kinds in sq[file][rank], counted from 0:
 * positive for White, negative for Black, 0 for empty. legalMoves takes the pseudo-legal moves,
 * plays each on a copy with makeMove and keeps those that leave the mover's king unattacked; san,
 * perft and findMove build on that list. Boards come from the program's Position through boardOf,
 * or from text through readFen, which hands one over only after positionProblem accepts it.
 * makeMove does not test legality, so its callers pass generated moves.
 */
#include "core/record/standard_chess.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/rules.h"

namespace kivo::chess {
namespace {

// Each pair is {file step, rank step}, the same order as the indexes of Board::sq.
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Tested before every read of a computed square, since steps may leave the board and b.side may be
// smaller than 8.
bool on(const Board& b, int f, int r) { return f >= 0 && r >= 0 && f < b.side && r < b.side; }
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// An empty square (0) belongs to neither side, so !own() means "empty or enemy".
bool own(int piece, bool white) { return white ? piece > 0 : piece < 0; }

// Walks outward from the target square, not from the attackers. The first piece met on a ray
// decides it: an attacker of kind a or c gives true, anything else shields the square from
// whatever stands behind it.
bool slideAttacks(const Board& b, int f, int r, const int (&dirs)[4][2], bool byWhite, Kind a, Kind c) {
    for (const auto& d : dirs) {
        for (int x = f + d[0], y = r + d[1]; on(b, x, y); x += d[0], y += d[1]) {
            const int p = b.sq[x][y];
            if (p == 0) continue;
            if (own(p, byWhite) && (std::abs(p) == a || std::abs(p) == c)) return true;
            break;
        }
    }
    return false;
}

// Tells whether byWhite's side attacks the square, whatever stands on it and whoever is to move.
// Pins are ignored: a pinned piece still gives check and still guards squares against the king.
bool attacked(const Board& b, int f, int r, bool byWhite) {
    const int s = byWhite ? 1 : -1;
    // a pawn of the attacker stands one rank behind, from its side
    for (int df : {-1, 1}) {
        // For White as attacker s is 1, so d5 (3,4) is attacked by pawns on c4 (2,3) and e4 (4,3).
        // For Black the pawns are looked for one rank above.
        const int x = f + df, y = r - s;
        if (on(b, x, y) && b.sq[x][y] == s * Pawn) return true;
    }
    for (const auto& k : KnightSteps)
        if (on(b, f + k[0], r + k[1]) && b.sq[f + k[0]][r + k[1]] == s * Knight) return true;
    for (const auto& k : KingSteps)
        if (on(b, f + k[0], r + k[1]) && b.sq[f + k[0]][r + k[1]] == s * King) return true;
    return slideAttacks(b, f, r, RookDirs, byWhite, Rook, Queen) ||
           slideAttacks(b, f, r, BishopDirs, byWhite, Bishop, Queen);
}

// Leaves f and r on the first king in file order. With no king it returns false and both end at
// b.side, off the board, so they may be used only after true.
bool findKing(const Board& b, bool white, int& f, int& r) {
    for (f = 0; f < b.side; ++f)
        for (r = 0; r < b.side; ++r)
            if (b.sq[f][r] == (white ? King : -King)) return true;
    return false;
}

void addPawnMoves(const Board& b, const Ruleset& rules, int f, int r, std::vector<StdMove>& out) {
    const bool white = b.whiteToMove;
    // On 8 ranks White starts from index 1 and promotes on 7, Black starts from 6 and promotes on
    // 0; on 6 ranks Black's home is 4.
    const int s = white ? 1 : -1, last = white ? b.side - 1 : 0, home = white ? 1 : b.side - 2;
    auto add = [&](int tf, int tr, bool ep) {
        // Reaching the last rank yields one move per permitted piece and never a plain pawn move;
        // on the 8x8 board that is four moves for one destination.
        if (tr == last) {
            for (int k = Knight; k <= Queen; ++k)
                if (rules.promotesTo[k]) out.push_back({f, r, tf, tr, static_cast<Kind>(k), false, false});
        } else {
            out.push_back({f, r, tf, tr, None, false, ep});
        }
    };
    if (on(b, f, r + s) && b.sq[f][r + s] == 0) {
        add(f, r + s, false);
        // Nested in the single step, so a pawn cannot jump over a piece: e2-e4 needs both e3 and
        // e4 empty. The home rank test also keeps r + 2 * s on the board.
        if (rules.doubleStep && r == home && b.sq[f][r + 2 * s] == 0) add(f, r + 2 * s, false);
    }
    for (int df : {-1, 1}) {
        const int x = f + df, y = r + s;
        if (!on(b, x, y)) continue;
        if (b.sq[x][y] != 0 && !own(b.sq[x][y], white)) add(x, y, false);
        // en passant: onto the square the double-stepping pawn passed over
        const int epRank = white ? b.side - 3 : 2;
        // epFile holds only a file; the rank follows from the side to move. With White to move on
        // 8 ranks it is index 5: after d7-d5, epFile is 3 and a pawn on e5 may go to d6.
        if (b.sq[x][y] == 0 && x == b.epFile && y == epRank) add(x, y, true);
    }
}

// Uses fixed files and ranks of an 8x8 board, so the caller must check the size first. The king
// may not castle out of check, through an attacked square or onto one.
void addCastling(const Board& b, std::vector<StdMove>& out) {
    const bool white = b.whiteToMove;
    // Castling rights are stored in the order KQkq, so k is the mover's king side right and k + 1
    // the queen side one.
    const int r = white ? 0 : 7, k = white ? 0 : 2;
    if (b.sq[4][r] != (white ? King : -King) || attacked(b, 4, r, !white)) return;
    const int rook = white ? Rook : -Rook;
    if (b.castle[k] && b.sq[7][r] == rook && b.sq[5][r] == 0 && b.sq[6][r] == 0 &&
        !attacked(b, 5, r, !white) && !attacked(b, 6, r, !white))
        out.push_back({4, r, 6, r, None, true, false});
    // b1 or b8 must be empty for the rook to pass, but it may be attacked, because the king never
    // crosses it.
    if (b.castle[k + 1] && b.sq[0][r] == rook && b.sq[1][r] == 0 && b.sq[2][r] == 0 && b.sq[3][r] == 0 &&
        !attacked(b, 3, r, !white) && !attacked(b, 2, r, !white))
        out.push_back({4, r, 2, r, None, true, false});
}

// Moves that obey how the pieces move but may leave the own king in check; legalMoves removes
// those.
std::vector<StdMove> pseudoMoves(const Board& b, const Ruleset& rules) {
    std::vector<StdMove> out;
    const bool white = b.whiteToMove;
    for (int f = 0; f < b.side; ++f) {
        for (int r = 0; r < b.side; ++r) {
            const int p = b.sq[f][r];
            if (!own(p, white)) continue;
            auto to = [&](int x, int y) {
                if (on(b, x, y) && !own(b.sq[x][y], white)) out.push_back({f, r, x, y});
            };
            auto slide = [&](const int (&dirs)[4][2]) {
                for (const auto& d : dirs) {
                    for (int x = f + d[0], y = r + d[1]; on(b, x, y); x += d[0], y += d[1]) {
                        // An own piece stops the slide before its square; an enemy piece stops it
                        // after the capture has been added.
                        if (own(b.sq[x][y], white)) break;
                        out.push_back({f, r, x, y});
                        if (b.sq[x][y] != 0) break;
                    }
                }
            };
            switch (std::abs(p)) {
                case Pawn: addPawnMoves(b, rules, f, r, out); break;
                case Knight: for (const auto& k : KnightSteps) to(f + k[0], r + k[1]); break;
                case Bishop: slide(BishopDirs); break;
                case Rook: slide(RookDirs); break;
                case Queen: slide(RookDirs); slide(BishopDirs); break;
                case King: for (const auto& k : KingSteps) to(f + k[0], r + k[1]); break;
                default: break;
            }
        }
    }
    if (rules.castling && b.side == 8) addCastling(b, out);
    return out;
}

char pieceLetter(int kind) { return " PNBRQK"[kind]; }
const char* pieceName(int kind) {
    static const char* const names[] = {"", "pawns", "knights", "bishops", "rooks", "queens", "kings"};
    return names[kind];
}

}  // namespace

// Translates the variant's piece codes and options into the form the rest of the code uses. Codes
// that are no known piece land on None, so the entries for None are cleared after they may have
// been set.
Ruleset rulesetOf(const VariantRules& r) {
    Ruleset s;
    s.side = r.boardSide;
    s.doubleStep = r.pawnDoubleStep;
    s.castling = r.castling == Castling::KingTwoFiles && r.boardSide == 8;
    for (const PromotionChoice& c : r.promotionChoices) s.promotesTo[kindOf(c.code, r)] = true;
    s.promotesTo[kindOf(r.autoPromotionCode, r)] = true;
    // on the 8x8 board the rules are standard chess's: a pawn may become any
    // piece, whatever the program itself would choose
    if (r.boardSide == 8)
        for (int k = Knight; k <= Queen; ++k) s.promotesTo[k] = true;
    // Must come after the promotion codes have been entered and before hasKind is derived from
    // them.
    s.promotesTo[None] = s.promotesTo[Pawn] = s.promotesTo[King] = false;
    // the start position's kinds and the promotion pieces; a typed-in start
    // position may hold any
    for (int k = Pawn; k <= King; ++k) s.hasKind[k] = !r.hasFixedStartPosition || s.promotesTo[k];
    // Position counts files and ranks from 1, unlike Board. Empty squares mark None here, which is
    // reset just below.
    for (int f = 1; f <= r.boardSide; ++f)
        for (int rank = 1; rank <= r.boardSide; ++rank) s.hasKind[kindOf(r.startPosition.at(f, rank), r)] = true;
    s.hasKind[None] = false;
    return s;
}

// The sign, which carries the colour, is dropped. Knight and bishop codes belong to the variant,
// so the same code can mean different kinds under different rules. Widening to int first keeps abs
// defined for the lowest i16 value.
Kind kindOf(i16 code, const VariantRules& r) {
    const int a = std::abs(int{code});
    if (a == PawnCode) return Pawn;
    if (a == r.knightCode) return Knight;
    if (a == r.bishopCode) return Bishop;
    if (a == RookCode) return Rook;
    if (a == QueenCode) return Queen;
    if (a == KingCode) return King;
    return None;
}

// Shifts the 1-based Position to the 0-based Board and keeps the colour as a sign: a black rook
// becomes -Rook. A code of no known kind becomes an empty square.
Board boardOf(const Position& p, const VariantRules& r, const Ruleset& rules, bool whiteToMove) {
    Board b;
    b.side = rules.side;
    b.whiteToMove = whiteToMove;
    for (int f = 0; f < b.side; ++f)
        for (int k = 0; k < b.side; ++k) {
            const i16 code = p.at(f + 1, k + 1);
            b.sq[f][k] = static_cast<int8_t>(sign(code) * kindOf(code, r));
        }
    if (rules.castling && b.side == 8) {
        // A Position shows only where pieces stand, so a right is assumed wherever king and rook
        // are both on their home squares.
        b.castle[0] = b.sq[4][0] == King && b.sq[7][0] == Rook;
        b.castle[1] = b.sq[4][0] == King && b.sq[0][0] == Rook;
        b.castle[2] = b.sq[4][7] == -King && b.sq[7][7] == -Rook;
        b.castle[3] = b.sq[4][7] == -King && b.sq[0][7] == -Rook;
    }
    return b;
}

// A side without a king is never in check. With several kings only the first one found is looked
// at.
bool inCheck(const Board& b, bool white) {
    int f, r;
    return findKing(b, white, f, r) && attacked(b, f, r, !white);
}

// Collects every reason instead of stopping at the first and joins them with "; ". An empty result
// means the position passed. Rank 8 is scanned first, so edge pawns are listed from the top of the
// board down.
std::string outsideTheRules(const Board& b) {
    int kings[2] = {0, 0}, pawns[2] = {0, 0}, pieces[2] = {0, 0};
    std::string edgePawns;
    for (int r = b.side - 1; r >= 0; --r) {
        for (int f = 0; f < b.side; ++f) {
            const int p = b.sq[f][r];
            if (p == 0) continue;
            const int side = p > 0 ? 0 : 1;
            ++pieces[side];
            if (std::abs(p) == King) ++kings[side];
            if (std::abs(p) != Pawn) continue;
            ++pawns[side];
            if (r == 0 || r == b.side - 1) edgePawns += (edgePawns.empty() ? "" : ", ") + squareName(f, r);
        }
    }
    static constexpr const char* Name[2] = {"White", "Black"};
    std::vector<std::string> why;
    for (int s = 0; s < 2; ++s) {
        if (kings[s] != 1)
            why.push_back(std::string(Name[s]) + " has " + (kings[s] ? std::to_string(kings[s]) + " kings" : "no king"));
    }
    if (!edgePawns.empty()) why.push_back("a pawn on the first or last rank (" + edgePawns + ")");
    for (int s = 0; s < 2; ++s) {
        // at most a pawn a file, and the pieces of two full ranks
        if (pawns[s] > b.side) why.push_back(std::string(Name[s]) + " has " + std::to_string(pawns[s]) + " pawns");
        if (pieces[s] > 2 * b.side)
            why.push_back(std::string(Name[s]) + " has " + std::to_string(pieces[s]) + " pieces");
    }
    // Asked only with one king each, as inCheck would look at just one of several. The side that
    // has just moved cannot have left its king attacked.
    if (kings[0] == 1 && kings[1] == 1 && inCheck(b, !b.whiteToMove)) {
        const int toMove = b.whiteToMove ? 0 : 1;
        why.push_back(std::string(Name[1 - toMove]) + " is in check with " + Name[toMove] + " to move");
    }
    std::string text;
    for (const std::string& w : why) text += (text.empty() ? "" : "; ") + w;
    return text;
}

// A narrower test than outsideTheRules: it looks only at the king count and at pawns on the edge
// ranks. A position with nine white pawns, say, is outside the rules but still readable.
bool fenReadable(const Board& b) {
    int kings[2] = {0, 0};
    for (int f = 0; f < b.side; ++f) {
        for (int r = 0; r < b.side; ++r) {
            const int p = b.sq[f][r];
            if (std::abs(p) == King) ++kings[p > 0 ? 0 : 1];
            if (std::abs(p) == Pawn && (r == 0 || r == b.side - 1)) return false;
        }
    }
    return kings[0] == 1 && kings[1] == 1;
}

// Plays m for the side to move and updates castling rights, en passant file, counters and turn.
// The move must fit the board; nothing is checked here.
void makeMove(Board& b, const StdMove& m) {
    const bool white = b.whiteToMove;
    int piece = b.sq[m.fromFile][m.fromRank];
    // The captured pawn is beside the start square, not on the destination: e5xd6 goes from (4,4)
    // to (3,5) and empties (3,4).
    if (m.enPassant) b.sq[m.toFile][m.fromRank] = 0;
    // Only the rook is moved here; the king follows through the ordinary code below. A king going
    // to file 6 brings the rook from 7 to 5, otherwise from 0 to 3.
    if (m.castling) {
        const int rookFrom = m.toFile == 6 ? 7 : 0, rookTo = m.toFile == 6 ? 5 : 3;
        b.sq[rookTo][m.fromRank] = b.sq[rookFrom][m.fromRank];
        b.sq[rookFrom][m.fromRank] = 0;
    }
    if (m.promotion != None) piece = (white ? 1 : -1) * m.promotion;
    // Must be read before the destination is overwritten. En passant needs its own flag, since its
    // destination square is empty.
    const bool capture = b.sq[m.toFile][m.toRank] != 0 || m.enPassant;
    // A promoted pawn no longer counts as Pawn at this point, so promotion is tested separately to
    // reset the count.
    b.halfMoves = capture || std::abs(piece) == Pawn || m.promotion != None ? 0 : b.halfMoves + 1;
    b.sq[m.toFile][m.toRank] = static_cast<int8_t>(piece);
    b.sq[m.fromFile][m.fromRank] = 0;
    // Set after every double step, even if no enemy pawn can capture, and cleared by any other
    // move, so the right lasts one turn.
    b.epFile = std::abs(piece) == Pawn && std::abs(m.toRank - m.fromRank) == 2 ? m.fromFile : -1;
    // a king or a rook leaving its home square, or a rook taken there, ends
    // that castling right
    if (b.side == 8) {
        auto touches = [&](int f, int r) {
            return (m.fromFile == f && m.fromRank == r) || (m.toFile == f && m.toRank == r);
        };
        for (int k = 0; k < 4; ++k) {
            const int rank = k < 2 ? 0 : 7, rookFile = k % 2 == 0 ? 7 : 0;
            // One move can end rights on both sides: a rook going from h1 to h8 clears White's and
            // Black's king side rights.
            if (touches(4, rank) || touches(rookFile, rank)) b.castle[k] = false;
        }
    }
    if (!white) ++b.fullMove;
    b.whiteToMove = !white;
}

std::vector<StdMove> legalMoves(const Board& b, const Ruleset& rules) {
    std::vector<StdMove> out;
    for (const StdMove& m : pseudoMoves(b, rules)) {
        // Each candidate gets a fresh copy, so nothing has to be undone. Testing the resulting
        // board covers pins, king steps into attack and en passant captures that open a line.
        Board after = b;
        makeMove(after, m);
        if (!inCheck(after, b.whiteToMove)) out.push_back(m);
    }
    return out;
}

// Takes 0-based coordinates: (4,3) gives "e4". Callers holding 1-based squares subtract 1 first.
std::string squareName(int file, int rank) {
    return std::string(1, static_cast<char>('a' + file)) + static_cast<char>('1' + rank);
}

// b must be the board before m is played, since the moving piece, the capture and the rival pieces
// are read from it.
std::string san(const Board& b, const StdMove& m, const Ruleset& rules) {
    std::string s;
    const int kind = std::abs(b.sq[m.fromFile][m.fromRank]);
    const bool capture = b.sq[m.toFile][m.toRank] != 0 || m.enPassant;
    if (m.castling) {
        s = m.toFile == 6 ? "O-O" : "O-O-O";
    } else if (kind == Pawn) {
        if (capture) s = std::string(1, static_cast<char>('a' + m.fromFile)) + 'x';
        s += squareName(m.toFile, m.toRank);
        if (m.promotion != None) s += std::string("=") + pieceLetter(m.promotion);
    } else {
        s = pieceLetter(kind);
        bool clash = false, sameFile = false, sameRank = false;
        // Comparing with legal moves only means that a pinned piece of the same kind does not
        // force a longer name.
        for (const StdMove& o : legalMoves(b, rules)) {
            if (o.toFile != m.toFile || o.toRank != m.toRank || std::abs(b.sq[o.fromFile][o.fromRank]) != kind ||
                (o.fromFile == m.fromFile && o.fromRank == m.fromRank))
                continue;
            clash = true;
            sameFile = sameFile || o.fromFile == m.fromFile;
            sameRank = sameRank || o.fromRank == m.fromRank;
        }
        // The file is preferred, then the rank, then both. Rooks on a1 and f1 going to d1 give
        // "Rad1"; rooks on a1 and a5 going to a3 give "R1a3"; a queen on h4 with others on e4 and
        // h1 gives "Qh4e1".
        if (clash && (!sameFile || sameRank)) s += static_cast<char>('a' + m.fromFile);
        if (clash && sameFile) s += static_cast<char>('1' + m.fromRank);
        if (capture) s += 'x';
        s += squareName(m.toFile, m.toRank);
    }
    Board after = b;
    makeMove(after, m);
    // makeMove has passed the turn, so this asks about the opponent: in check with no legal reply
    // is mate.
    if (inCheck(after, after.whiteToMove)) s += legalMoves(after, rules).empty() ? '#' : '+';
    return s;
}

std::string fen(const Board& b) {
    std::string s;
    for (int r = b.side - 1; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < b.side; ++f) {
            const int p = b.sq[f][r];
            if (p == 0) {
                ++empty;
                continue;
            }
            // A run of empty squares is written only when a piece or the end of the rank closes
            // it: a lone white pawn on e4 makes that rank "4P3".
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            const char c = pieceLetter(std::abs(p));
            s += p > 0 ? c : static_cast<char>(c - 'A' + 'a');
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (r > 0) s += '/';
    }
    s += b.whiteToMove ? " w " : " b ";
    std::string castle;
    for (int k = 0; k < 4; ++k)
        if (b.castle[k]) castle += "KQkq"[k];
    s += castle.empty() ? "-" : castle;
    s += ' ';
    // The square is the one passed over: after e2-e4 Black is to move, epFile is 4 and the field
    // reads "e3".
    s += b.epFile >= 0 ? squareName(b.epFile, b.whiteToMove ? b.side - 3 : 2) : "-";
    s += " " + std::to_string(b.halfMoves) + " " + std::to_string(b.fullMove);
    return s;
}

// Returns the first problem found, or an empty string. Unlike outsideTheRules it also checks that
// the variant has each kind, and it sets no limit on the number of pawns or pieces.
std::string positionProblem(const Board& b, const Ruleset& rules) {
    int kings[2] = {0, 0};
    for (int f = 0; f < b.side; ++f) {
        for (int r = 0; r < b.side; ++r) {
            const int p = b.sq[f][r];
            if (p == 0) continue;
            if (!rules.hasKind[std::abs(p)]) return std::string("the variant has no ") + pieceName(std::abs(p));
            if (std::abs(p) == King) ++kings[p > 0 ? 0 : 1];
            if (std::abs(p) == Pawn && (r == 0 || r == b.side - 1))
                return "a pawn on " + squareName(f, r);
        }
    }
    for (int c = 0; c < 2; ++c)
        if (kings[c] != 1)
            return std::string(c == 0 ? "White" : "Black") + " has " + std::to_string(kings[c]) + " kings";
    if (inCheck(b, !b.whiteToMove)) return "the side not to move is in check";
    return "";
}

namespace {

// A whole number of at most 5 digits.
bool counter(std::string_view w, int& v) {
    // The length limit keeps v at 99999 or less, so the sum below cannot overflow. A sign is
    // refused like any other non-digit.
    if (w.empty() || w.size() > 5) return false;
    v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

bool readPlacement(std::string_view w, Board& b, std::string& error) {
    const std::string side = std::to_string(b.side);
    // FEN lists the highest rank first, each from the a-file on, so rank counts down while file
    // counts up.
    int rank = b.side - 1, file = 0;
    for (const char c : w) {
        if (c == '/') {
            // A rank cut short leaves file below b.side, and the test after the loop reports it.
            if (file != b.side || rank == 0) break;
            --rank;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const bool white = c >= 'A' && c <= 'Z';
            const char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
            // strchr also matches the terminating zero, so a zero character has to be kept away
            // from it.
            const char* at = lower != 0 ? std::strchr("pnbrqk", lower) : nullptr;
            if (!at) {
                // Control characters, spaces and bytes outside ASCII are shown as '?', to keep the
                // message printable.
                error = std::string("no piece is called '") + (c > ' ' && c < 127 ? std::string(1, c) : "?") + "'";
                return false;
            }
            if (file < b.side) b.sq[file][rank] = static_cast<int8_t>((white ? 1 : -1) * (at - "pnbrqk" + 1));
            ++file;
        }
        // A piece beyond the rank's end is not stored but still counted, so file reaches 9 on an
        // 8-file board and the final test fails.
        if (file > b.side) break;
    }
    if (rank != 0 || file != b.side) {
        error = "the board is not " + side + " ranks of " + side + " squares";
        return false;
    }
    return true;
}

}  // namespace

// Runs of blanks count as one separator and yield no empty fields. The views point into text,
// which must outlive them.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Works on a local Board and assigns out only at the end, so a refused FEN leaves the caller's
// board as it was. On success error is empty. Fields after the side to move may be left out.
bool readFen(std::string_view text, const Ruleset& rules, Board& out, std::string& error) {
    const std::vector<std::string_view> w = splitFields(text);
    if (w.size() < 2 || w.size() > 6) {
        error = "a FEN has 2 to 6 fields (placement, side, castling, en passant, counters)";
        return false;
    }
    Board b;
    b.side = rules.side;
    if (!readPlacement(w[0], b, error)) return false;
    if (w[1] != "w" && w[1] != "b") {
        error = "the side to move is w or b";
        return false;
    }
    b.whiteToMove = w[1] == "w";
    if (w.size() > 2 && w[2] != "-") {
        for (char c : w[2]) {
            const char* at = c != 0 ? std::strchr("KQkq", c) : nullptr;
            if (!at) {
                error = "castling rights are KQkq or -";
                return false;
            }
            b.castle[at - "KQkq"] = true;
        }
    }
    // a right stands only with its king and rook at home
    for (int k = 0; k < 4; ++k) {
        const int rank = k < 2 ? 0 : 7, s = k < 2 ? 1 : -1, rookFile = k % 2 == 0 ? 7 : 0;
        // An unsupported right is dropped without an error, so a FEN claiming KQkq with a white
        // king on e2 still loads, without White's rights.
        if (!rules.castling || b.side != 8 || b.sq[4][rank] != s * King || b.sq[rookFile][rank] != s * Rook)
            b.castle[k] = false;
    }
    if (w.size() > 3 && w[3] != "-") {
        const std::string_view e = w[3];
        const int f = e.size() == 2 ? e[0] - 'a' : -1, r = e.size() == 2 ? e[1] - '1' : -1;
        if (f < 0 || f >= b.side || r < 0 || r >= b.side) {
            error = "the en-passant square is a square of the board or -";
            return false;
        }
        // the pawn that has just passed it stands in front, the squares it
        // crossed are empty
        const int s = b.whiteToMove ? -1 : 1;  // the mover of the double step
        const int passed = b.whiteToMove ? b.side - 3 : 2;
        // A square on the board that fits no double step is ignored, not refused. For e6 with
        // White to move, s is -1: e7 (r - s) and e6 must be empty and e5 (r + s) must hold a black
        // pawn. Testing r == passed first keeps both neighbours on the board.
        if (rules.doubleStep && r == passed && b.sq[f][r] == 0 && b.sq[f][r - s] == 0 && b.sq[f][r + s] == s * Pawn)
            b.epFile = f;
    }
    if ((w.size() > 4 && !counter(w[4], b.halfMoves)) || (w.size() > 5 && !counter(w[5], b.fullMove))) {
        error = "the move counters are whole numbers";
        return false;
    }
    // Move numbers start at 1, so a given 0 is raised.
    if (b.fullMove < 1) b.fullMove = 1;
    // Comes after the side to move is known, because the check test depends on it.
    error = positionProblem(b, rules);
    if (!error.empty()) return false;
    out = b;
    return true;
}

// Counts the move sequences of exactly depth plies, a usual check of a move generator: the
// standard start position gives 20 at depth 1 and 400 at depth 2.
uint64_t perft(const Board& b, const Ruleset& rules, int depth) {
    if (depth <= 0) return 1;
    const std::vector<StdMove> moves = legalMoves(b, rules);
    // The last ply needs only the length of the list, which saves playing every final move.
    if (depth == 1) return moves.size();
    uint64_t n = 0;
    for (const StdMove& m : moves) {
        Board after = b;
        makeMove(after, m);
        n += perft(after, rules, depth - 1);
    }
    return n;
}

// Castling appears as the king's own move, "e1g1", and promotion adds a lower-case letter for
// either colour, "e7e8q".
std::string moveText(const StdMove& m) {
    std::string s = squareName(m.fromFile, m.fromRank) + squareName(m.toFile, m.toRank);
    if (m.promotion != None) s += static_cast<char>(pieceLetter(m.promotion) - 'A' + 'a');
    return s;
}

// Compares text with the written form of each legal move, so an illegal move is simply not found
// and out stays unchanged. A promotion must name its piece: "e7e8" does not match "e7e8q".
bool findMove(const Board& b, const Ruleset& rules, std::string_view text, StdMove& out) {
    if (text.size() != 4 && text.size() != 5) return false;
    for (const StdMove& m : legalMoves(b, rules)) {
        if (moveText(m) == text) {
            out = m;
            return true;
        }
    }
    return false;
}

}  // namespace kivo::chess
