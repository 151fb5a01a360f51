#pragma once
// The opening book table and the choice of a book move during play.
//
// Positions are keyed by their normalised key: a position with Black to move
// is looked up as its colour flip, so transpositions and colour-mirrored
// positions share entries; moves are stored as played on the position with
// White to move (XOR 0xe38 flips both ranks). The table is flat and sorted so
// a probe is one binary search.
//
// The main searcher owns one Buch_t for the whole run and probes it only on
// its own thread; the "book" command builds short-lived ones. No lock.
#include <cstdint>
#include <string>
#include <vector>

#include "board/stellung.h"
#include "board/zug.h"
#include "board/zugmachen.h"

constexpr Zug NormalXor = 0xe38;  // flips the ranks of origin and destination
// Deepest book line the loader and the builder accept, in plies: no book
// file, however nested, can run the walks out of stack.
constexpr int MaxBuchTiefe = 1000;

struct Bucheintrag_t {
    std::uint64_t schluessel;  // normalised key of the position before the move
    std::uint32_t gewicht;     // > 0
    Zug zug;                   // normalised move
};
static_assert(sizeof(Bucheintrag_t) == 16);

// A position together with its colour flip, as the book walks them.
struct Buchstellung_t {
    Stellung_t s, f;  // real orientation, colour flip
    Knoteninfo_t ks, kf;

    void setze(const Stellung_t& stellung);
    std::uint64_t schluessel() const { return s.amZug == Weiss ? ks.schluessel : kf.schluessel; }
    // Normalised move <-> real move (the same operation).
    Zug normal(Zug z) const { return s.amZug == Weiss ? z : z ^ NormalXor; }
};

// One move made on both boards, with the parent's node infos to restore.
struct Buchzug_t {
    Ruecknahme_t rs, rf;
    Knoteninfo_t alt[2];
};
// Makes the real move `z` on s and its mirror on f. False (nothing changed)
// when it is not a legal move of the position.
[[nodiscard]] bool macheBuchzug(Buchstellung_t& p, Zug z, Buchzug_t& r);
void nimmBuchzugZurueck(Buchstellung_t& p, const Buchzug_t& r);

class Buch_t {
public:
    // Reads the file named by `dateiname`; false (and an empty table) on any
    // malformed input.
    [[nodiscard]] bool lade();
    // Entropy of the book in bits; 0 when it does not load.
    [[nodiscard]] double entropie(const char* buchDatei);
    // Writes the last book positions ("%g FEN" per line). False when the
    // book does not load or the output cannot be written (the file is then
    // left as it was; `meldung` gets the report).
    bool schreibeStellungen(const char* buchDatei, const char* ausgabeDatei, std::string* meldung = nullptr);

    // A move drawn by weight from the book `buchDatei` (reloaded when the name
    // changes; found as findeBuchdatei says); `ponder`, unless null, gets the
    // heaviest reply or 0. False when the book has no legal move for the
    // position.
    [[nodiscard]] bool waehleZug(const char* buchDatei, const Stellung_t& s, Zug& zug, Zug* ponder);

    void setzeDateiname(const char* name) { dateiname_ = name; }
    // A table given directly (sorted here) as if loaded from `name`: for
    // tests of entries no loader would produce (key collisions).
    void setzeTabelle(std::vector<Bucheintrag_t> tabelle, const char* name);
    const std::string& dateiname() const { return dateiname_; }
    const std::vector<Bucheintrag_t>& tabelle() const { return tabelle_; }

private:
    // Reads the file at `pfad` (the name or where it was found).
    [[nodiscard]] bool ladeAus(const char* pfad);
    // Index of the first entry with this key, or the table size.
    std::size_t suche(std::uint64_t schluessel) const;
    std::vector<Bucheintrag_t> tabelle_;
    std::string dateiname_;
};
