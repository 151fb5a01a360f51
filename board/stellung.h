#pragma once
// The board: squares, pieces, the Position record (Stellung_t) and the
// per-ply node info (Knoteninfo_t) with keys and attack records.
//
// Squares: a8 = 0, b8 = 1, ..., h8 = 7, a7 = 8, ..., a1 = 56, h1 = 63, so white
// pawns move towards smaller numbers. Vertical mirror = square ^ 56 (a bitboard:
// byte reversal), horizontal mirror = square ^ 7.
//
// A Stellung_t is a plain value without pointers; each search thread owns its
// own copy. Knoteninfo_t records are written once per ply, never updated in place.
#include <cstdint>

using Bitboard = std::uint64_t;

enum Farbe : int { Weiss = 0, Schwarz = 1 };
enum Figur : int { Leer = 0, Bauer = 1, Springer = 2, Laeufer = 3, Turm = 4, Dame = 5, Koenig = 6 };

constexpr int figurCode(int farbe, int typ) { return farbe * 8 + typ; }
constexpr int linie(int feld) { return feld & 7; }    // file, a = 0
constexpr int reihe(int feld) { return 8 - (feld >> 3); }  // rank 1..8
constexpr Bitboard bit(int feld) { return Bitboard(1) << feld; }

// Castling flags.
constexpr int WeissKurz = 1, WeissLang = 2, SchwarzKurz = 4, SchwarzLang = 8;

constexpr Bitboard LinieA = 0x0101010101010101ULL;
constexpr Bitboard OhneLinieA = 0xfefefefefefefefeULL;
constexpr Bitboard OhneLinieH = 0x7f7f7f7f7f7f7f7fULL;
constexpr Bitboard Reihe8 = 0xffULL;
constexpr Bitboard Reihe1 = 0xff00000000000000ULL;
constexpr Bitboard HelleFelder = 0xaa55aa55aa55aa55ULL;

constexpr std::uint64_t SchwarzAmZugSchluessel = 0xd00faffefeaf0fd0ULL;

// Pieces of one colour. bb[0] and anzahl[0] are all pieces, index 1..6 the
// piece types; liste[typ - 1] holds the squares of that type in no particular
// order, anzahl[typ] long. The king list holds exactly one square.
struct Farbblock_t {
    Bitboard bb[7];
    std::int8_t anzahl[7];
    std::uint8_t liste[6][10];
    std::uint8_t turmLang;  // queen-side castling rook square
    std::uint8_t turmKurz;  // king-side castling rook square

    int koenig() const { return liste[Koenig - 1][0]; }
};

struct Stellung_t {
    std::int32_t amZug;            // 0 white, 1 black
    std::uint8_t epFeld;           // 0 = none, else the skipped square (always capturable)
    std::uint8_t rochade;          // castling flags 1/2/4/8
    std::uint8_t chess960;         // rights not on the classical squares, or given by file letters
    std::uint8_t rochadeNotation;  // FEN used bare file letters: castling written as king takes rook
    Farbblock_t farbe[2];
};

// One colour's attacks as seen from a node.
struct Angriffe_t {
    Bitboard angegriffen;  // attacked at least once
    Bitboard doppelt;      // attacked at least twice
    Bitboard bauern;       // attacked by pawns
    Bitboard drohungen;    // threats (see berechneAngriffe)
    Bitboard fesselungen;  // enemy pieces pinned against the enemy king by our sliders
};

struct Knoteninfo_t {
    Bitboard belegt;
    std::uint64_t schluessel;            // hash key
    std::uint64_t bauernSchluessel;      // pawns of both colours
    std::uint64_t bauerKoenigSchluessel; // pawns, both kings, castling key of the flags
    std::uint64_t materialSchluessel;
    Angriffe_t angriffe[2];              // indexed by colour
};

// Position equality: side, en passant, castling flags and all bitboards.
[[nodiscard]] bool gleich(const Stellung_t& a, const Stellung_t& b);

// Colour flip: the mirror position with colours exchanged.
[[nodiscard]] Stellung_t farbTausch(const Stellung_t& s);

// Counts and piece lists rebuilt from the bitboards (lists in ascending square order).
void baueListen(Stellung_t& s);

// Keys and attack records from scratch.
std::uint64_t berechneSchluessel(const Stellung_t& s);
std::uint64_t berechneMaterialSchluessel(const Stellung_t& s);
void berechneKnoteninfo(const Stellung_t& s, Knoteninfo_t& k);
// Attack record of one colour (pins included) with the given occupancy.
void berechneAngriffe(const Stellung_t& s, Bitboard belegt, int farbe, Angriffe_t& a);

// Piece type (1..6) standing on a square of one colour, 0 if none.
int figurAuf(const Stellung_t& s, int farbe, int feld);

// Is the square attacked by the given colour (full look-up, no node info needed)?
bool feldAngegriffen(const Stellung_t& s, Bitboard belegt, int feld, int vonFarbe);

// Material key: sum of count * multiplier over (colour, type), plus the
// bishop-colour term when each side has one bishop and exactly one of them
// stands on a light square. Kings do not count.
inline constexpr std::uint64_t MaterialFaktor[2][7] = {
    {0, 0x40237df8ULL, 0x2403feaacULL, 0x18c03ed605ULL, 0x11040035aeeULL, 0xbb2c0279264ULL, 0},
    {0, 0x74fb802ad4fbULL, 0x41cd7801e8c58ULL, 0x2d3d4280171cb6ULL, 0x1f1a1db8015e664ULL,
     0x1561f46e803a8b43ULL, 0},
};
constexpr std::uint64_t LaeuferFarbenTerm = 538948413;  // 0x201fb33d
