#pragma once
// Bitbase names and the position index: which material a bitbase covers, how
// a position becomes a table index and an index becomes a position again.
//
// A name lists side 0's pieces, then side 1's, each starting with its king
// "K", then queens, rooks, bishops, knights, pawns ("DTLSB"). When the search
// probes, side 0 is white. Side 0's pawns move towards row 0 (square >> 3 == 0).
// The bit of an index is 1 when side 0 wins with the encoded side to move.
//
// BitbaseStellung_t is a plain value; every user owns its own copy. The square
// pair table is built by a static initialiser and is read-only afterwards.
#include <cstdint>

constexpr int BitbaseMaxSteine = 6;
constexpr int BitbaseAbwesend = 8;  // type + 8: the piece is captured (absent)
constexpr int BitbaseKeinEp = -1;   // en-passant square "none" (the byte 255)

struct BitbaseStein_t {
    int typ;   // 1 pawn .. 6 king; above 8: absent
    int feld;  // square 0..63
};

struct BitbaseStellung_t {
    int amZug = 0;                       // 0: side 0 to move
    int anzahl[2] = {};                  // pieces per side, kings included
    int bereich[3] = {};                 // side s owns slots [bereich[s], bereich[s + 1])
    std::int8_t epFeld = BitbaseKeinEp;  // en-passant square or -1
    int leitBauer = -1;                  // slot of the lead pawn, -1 without pawns
    BitbaseStein_t steine[BitbaseMaxSteine] = {};
    char name[8] = {};
    std::uint8_t paar[BitbaseMaxSteine] = {};  // 1: slot belongs to a like-piece pair
    std::uint8_t paare = 0;                    // number of like-piece pairs
    std::uint64_t n = 0;                 // number of indices
    std::uint64_t fensterAnfang = 0;     // creation: window still to be scanned
    std::uint64_t fensterEnde = 0;

    int steinzahl() const { return bereich[2]; }
    int seite(int slot) const { return slot >= bereich[1] ? 1 : 0; }
    bool ungueltig() const { return steine[0].typ > BitbaseAbwesend; }
};

inline bool abwesend(const BitbaseStein_t& s) { return s.typ > BitbaseAbwesend; }

// "-BSLTDK": the letter of each piece type.
inline constexpr char BitbaseBuchstaben[] = "-BSLTDK";

// A name as the command line may give it: 3 to 6 letters of "KDTLSB", exactly
// two "K", the first at position 0. Anything else could overrun the six piece
// slots or the state table, so every outside name passes here first.
[[nodiscard]] bool pruefeName(const char* name);

// Fills everything that follows from the name alone (types, counts, ranges,
// lead pawn, pairs, N); squares 0, side 0 to move, no en passant.
// False when pruefeName rejects the name.
[[nodiscard]] bool ausName(BitbaseStellung_t& b, const char* name);

// From a position: piece types of side 0 and side 1 in name order (king
// first), each list ended by a value below 1, the matching squares, the side
// to move and the en-passant square (<= 0: none). False for more than six
// pieces or a list that does not start with a king.
[[nodiscard]] bool ausListen(BitbaseStellung_t& b, const int* typen0, const int* typen1, const int* felder0,
                             const int* felder1, int amZug, int epFeld);

// The index 0 <= i < N. It does not depend on the order of like pieces.
[[nodiscard]] std::uint64_t index(const BitbaseStellung_t& b);

// Decodes index i into squares, side to move and en-passant square; marks
// absent pieces (type + 8) and an invalid index (type of slot 0 + 8).
void setzeIndex(BitbaseStellung_t& b, std::uint64_t i);

// After setzeIndex(b, i): is i the canonical index of the decoded position,
// index(b) == i? Without pawns, with side 0's king off the diagonal and no
// captured piece of a like pair it is by construction, and the index is not
// computed again.
[[nodiscard]] bool istKanonisch(const BitbaseStellung_t& b, std::uint64_t i);

// Where each piece's square lies in the index of a name, for the creation's
// moves and un-moves: most of them move one piece and keep the symmetry, so
// the new index is the old one with one field and the side to move changed.
struct IndexStellen_t {
    std::int8_t stelle[BitbaseMaxSteine] = {};   // lowest bit of the slot's field; -1: only index() knows
    std::int8_t partner[BitbaseMaxSteine] = {};  // the other slot of its like-piece pair, -1 none
    int amZugStelle = 0;                         // the side to move's bit
    bool vollstaendig = false;                   // every slot but the first field has its place
};
[[nodiscard]] IndexStellen_t indexStellen(const BitbaseStellung_t& b);

// index(b) for a position of the name of `st`, each field put at its place
// by the layout (the general code sorts runs of like pieces for that).
[[nodiscard]] std::uint64_t index(const IndexStellen_t& st, const BitbaseStellung_t& b);

// index(b), where b is the position of index `vorher` with the piece in
// `slot` moved (no capture, nothing else changed but the side to move) and
// neither position has an en-passant square. Takes the short way where the
// move keeps the symmetry, else computes the index in full.
[[nodiscard]] std::uint64_t indexNachZug(const IndexStellen_t& st, const BitbaseStellung_t& b, std::uint64_t vorher,
                                         int slot);

// Square pair code x + y(y-1)/2 for x < y, 2016 for two equal squares.
constexpr int paarCode(int a, int b) {
    if (a == b)
        return 2016;
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    return a + b * (b - 1) / 2;
}

// Decoded square pair of code k < 2016.
struct Feldpaar_t {
    std::uint8_t x, y;
};
extern Feldpaar_t Feldpaare[2016];

// The short way of indexNachZug without making the move, for the creation's
// look at many moves of one position. Holds where b has no en-passant
// square, no absent piece and the symmetry of its index is the identity
// (side 0's king strictly below the diagonal of the first quadrant without
// pawns, the lead pawn on columns 0 to 3 with them): then a move of a piece
// other than side 0's king (or the lead pawn) keeps it.
[[nodiscard]] bool symmetrieFest(const BitbaseStellung_t& b);
constexpr std::uint64_t KeinKurzerIndex = ~std::uint64_t(0);
// index(b) after the piece in `slot` steps to the empty square `nach`
// (capturing nothing, setting no en-passant square), b being the position
// of index `vorher` and symmetrieFest(b): the field of that piece (or the
// first field: side 0's king, the lead pawn) and the side to move changed.
// KeinKurzerIndex where the move leaves the symmetry or only index() knows
// the field (three like pieces).
[[nodiscard]] inline std::uint64_t indexNachSchritt(const IndexStellen_t& st, const BitbaseStellung_t& b,
                                                    std::uint64_t vorher, int slot, int nach) {
    const std::uint64_t unten = vorher & ((std::uint64_t(1) << st.amZugStelle) - 1);
    const int amZug = 1 - b.amZug;
    if (slot == 0 && b.leitBauer < 0) {
        const int r = nach >> 3, c = nach & 7;
        if ((nach & 0x24) || r >= c)
            return KeinKurzerIndex;
        return std::uint64_t(r * (7 - r) + 2 * c + amZug) << st.amZugStelle | unten;
    }
    if (slot == b.leitBauer) {
        if (nach & 4)
            return KeinKurzerIndex;
        return std::uint64_t((nach >> 3) * 8 + (nach & 7) * 2 + amZug) << st.amZugStelle | unten;
    }
    const int stelle = st.stelle[slot];
    if (stelle < 0)
        return KeinKurzerIndex;
    const int p = st.partner[slot];
    const std::uint64_t code = p < 0 ? std::uint64_t(nach) : std::uint64_t(paarCode(nach, b.steine[p].feld));
    const std::uint64_t maske = (p < 0 ? 63u : 2047u);
    return ((vorher & ~(maske << stelle)) | code << stelle) ^ (std::uint64_t(1) << st.amZugStelle);
}

// The short way where the symmetry is not the identity but a step keeps it:
// no pawns, no en-passant square, no absent piece, every slot's field at its
// place, and side 0's king on the diagonal of the first quadrant. The index
// is the smaller of the fields after the first as they are and transposed
// (`index`), and a step of another piece changes one field in each.
struct Diagonale_t {
    std::uint64_t gerade = 0, quer = 0;  // the fields after the first, as they are and transposed
};
[[nodiscard]] bool aufDiagonale(const IndexStellen_t& st, const BitbaseStellung_t& b);
[[nodiscard]] Diagonale_t diagonalFelder(const IndexStellen_t& st, const BitbaseStellung_t& b);
constexpr int transponiertesFeld(int f) { return (f >> 3 & 7) | (f << 3 & 56); }
// index(b) after the piece in `slot` steps to the empty square `nach`, b
// being aufDiagonale with the fields d; KeinKurzerIndex for side 0's king.
[[nodiscard]] inline std::uint64_t indexNachSchrittDiagonal(const IndexStellen_t& st, const BitbaseStellung_t& b,
                                                            const Diagonale_t& d, int slot, int nach) {
    if (slot == 0)
        return KeinKurzerIndex;
    const int stelle = st.stelle[slot];
    const int p = st.partner[slot];
    std::uint64_t codeGerade, codeQuer;
    if (p < 0) {
        codeGerade = std::uint64_t(nach);
        codeQuer = std::uint64_t(transponiertesFeld(nach));
    } else {
        const int f = b.steine[p].feld;
        codeGerade = std::uint64_t(paarCode(nach, f));
        codeQuer = std::uint64_t(paarCode(transponiertesFeld(nach), transponiertesFeld(f)));
    }
    const std::uint64_t maske = ~((p < 0 ? std::uint64_t(63) : std::uint64_t(2047)) << stelle);
    const std::uint64_t gerade = (d.gerade & maske) | codeGerade << stelle;
    const std::uint64_t quer = (d.quer & maske) | codeQuer << stelle;
    const int r = b.steine[0].feld >> 3;
    return std::uint64_t(r * (7 - r) + 2 * r + 1 - b.amZug) << st.amZugStelle | (gerade < quer ? gerade : quer);
}

// Debug print: "am Zug:%d  e.p.:%03o  " then "(%d 0%02o) " per piece.
void druckeBitbaseStellung(const BitbaseStellung_t& b);
