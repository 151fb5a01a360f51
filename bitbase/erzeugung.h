#pragma once
// Bitbase creation by retrograde analysis, single- or multi-threaded, and
// the command-line entries of the creation and the explanation dump.
//
// Creation works on a table of 2-bit states, one per index:
//   0 no position (invalid, illegal, non-canonical; a free bit in the file)
//   1 side 0 does not win, 2 undecided, 3 side 0 wins.
// Positions with captured pieces or a pawn on its last row take their values
// from the smaller bitbases, which must lie in the working directory.
#include <cstdint>
#include <vector>

#include "bitbase/index.h"

// Creates "<name>.qbb" in the working directory with `threads` worker
// threads (below 2: single-threaded; above 32: 32). Progress lines go to
// standard output. False (nothing written) when a smaller bitbase is missing,
// the name is bad or the file cannot be written.
[[nodiscard]] bool erzeugeBitbase(const char* name, int threads);
// The same without writing: the final state table, (N + 3) / 4 bytes. A
// `queue` above 0 (a power of two) sets the entries of each work queue, and
// the new wins wait there also where the sweeps would keep them; a small
// one drops new wins, which the scans must find.
[[nodiscard]] bool berechneBitbase(const char* name, int threads, std::vector<std::uint8_t>& zustaende,
                                   std::uint64_t queue = 0);

// Moves on a BitbaseStellung_t, exposed for the tests.
struct BitbaseZug_t {
    std::uint8_t von, nach, slot;
    std::int8_t epNach;      // en-passant square after the move, -1 none
    std::int8_t geschlagen;  // captured slot, -1 none (set by the move)
    std::uint8_t geschlagenFeld;
    std::int8_t epVor;       // en-passant square before the move
    std::int8_t amZugVor;
};
constexpr int BitbaseMaxZuege = 160;

[[nodiscard]] bool istLegal(const BitbaseStellung_t& b);
int erzeugeBitbaseZuege(const BitbaseStellung_t& b, BitbaseZug_t* zuege);
void macheBitbaseZug(BitbaseStellung_t& b, BitbaseZug_t& z);
void nimmBitbaseZug(BitbaseStellung_t& b, const BitbaseZug_t& z);
[[nodiscard]] bool imBitbaseSchach(const BitbaseStellung_t& b);  // side to move's king attacked
// Un-moves of the side that just moved: every position without an en-passant
// right that reaches `b` by a move capturing nothing. The creation relies on
// finding all of them; the predecessors carry no en-passant right.
int erzeugeRueckzuege(const BitbaseStellung_t& b, BitbaseZug_t* zuege);
// Un-captures: where exactly one piece of the side to move is absent (and no
// en-passant square is set), every position that reaches `b` by capturing it,
// the piece back on the square of the capture. Else none.
int erzeugeRueckschlaege(const BitbaseStellung_t& b, BitbaseZug_t* zuege);
void macheRueckzug(BitbaseStellung_t& b, const BitbaseZug_t& z);
void nimmRueckzug(BitbaseStellung_t& b, const BitbaseZug_t& z);

// Command-line entries ("--CreateBitbase" name, "--CreateBitbase"
// "Threads=N" name, "--CreateBitbaseParallel" name, "--ExplainBitbase" name).
int fuehreAusCreateBitbase(int argc, char** argv);
int fuehreAusCreateBitbaseParallel(int argc, char** argv);
int fuehreAusExplainBitbase(int argc, char** argv);
