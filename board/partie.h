#pragma once
// The game record (position plus the keys since the last irreversible move),
// FEN reading and writing, and the Chess960 start positions.
#include <cstdint>

#include "board/stellung.h"
#include "board/zug.h"

constexpr int MaxHistorie = 101;

struct Partie_t {
    Stellung_t stellung;
    std::int32_t historienLaenge;   // 1..101; minus one = the fifty-move counter
    std::uint64_t historie[MaxHistorie + 1];  // oldest first; the last held one is the current key
};

void setzeGrundstellung(Stellung_t& s);
// Parses placement, side, castling and en passant. Returns the text after the
// en-passant field, or nullptr. On failure the position is partly overwritten.
[[nodiscard]] const char* liesFen(Stellung_t& s, const char* text);
// Writes the four FEN fields (no move counters) into `puffer` (100 bytes suffice).
char* schreibeFen(const Stellung_t& s, char* puffer);

// With text == nullptr the start position; else the FEN and optional
// half-move clock and move number. Computes the node info. False: illegal FEN.
[[nodiscard]] bool setzePartie(Partie_t& p, Knoteninfo_t& k, const char* text);
void setzePartie960(Partie_t& p, Knoteninfo_t& k, unsigned nummer);
void setzePartie(Partie_t& p, const Stellung_t& s, std::uint64_t schluessel);
// FEN of Chess960 start position n (taken modulo 960).
void fen960(unsigned nummer, char* puffer);

// How often `schluessel` stands in the key history before the current position.
[[nodiscard]] int zaehleWiederholungen(const Partie_t& p, std::uint64_t schluessel);
// Draw classification: 0, 2, 3, 10 or 50 (see zugmachen.h).
[[nodiscard]] int remisArt(const Partie_t& p, std::uint64_t schluessel, bool fuenfzigPruefen);
// Makes a move irreversibly and updates the key history; false for an illegal move.
[[nodiscard]] bool partieZug(Partie_t& p, Zug z, const Knoteninfo_t& alt, Knoteninfo_t& neu);
