// Move reading on arbitrary text in a few fixed positions (castling both
// ways, en passant, promotions, Chess960 castling written as king takes rook).
// A coordinate move that is legal must make and take back cleanly and write
// back as text that reads as the same move; a SAN move must be legal; the
// root-move list parser never writes past the room it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zug.h"
#include "board/zugmachen.h"
#include "fuzz/pruefe.h"

namespace {

struct Brett_t {
    Partie_t partie;
    Knoteninfo_t knoten;
};

const char* const Fens[] = {
    nullptr,  // start position
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r1k1r3/8/8/8/8/8/8/R1K1R3 w AEae - 0 1",
};
constexpr int AnzahlFens = sizeof Fens / sizeof Fens[0];

const Brett_t* bretter() {
    static Brett_t b[AnzahlFens + 1];
    static bool fertig = false;
    if (!fertig) {
        for (int i = 0; i < AnzahlFens; ++i)
            PRUEFE(setzePartie(b[i].partie, b[i].knoten, Fens[i]));
        setzePartie960(b[AnzahlFens].partie, b[AnzahlFens].knoten, 0);
        fertig = true;
    }
    return b;
}

void pruefeKoordinaten(const Brett_t& b, const char* text) {
    const Zug z = liesZug(b.partie.stellung, text);
    if (!z || !istLegal(b.partie.stellung, b.knoten, z))
        return;
    Stellung_t s = b.partie.stellung;
    Knoteninfo_t kind;
    Ruecknahme_t r;
    PRUEFE(macheZug(s, b.knoten, kind, z, r));
    nimmZurueck(r);
    PRUEFE(gleich(s, b.partie.stellung));

    char geschrieben[8];
    schreibeZug(s, z, geschrieben);
    PRUEFE(gleicherZug(liesZug(s, geschrieben), z));
}

void pruefeSan(const Brett_t& b, const char* text) {
    const Zug z = liesSan(b.partie.stellung, b.knoten, text);
    if (z)
        PRUEFE(istLegal(b.partie.stellung, b.knoten, z));
}

void pruefeWurzelzuege(const Brett_t& b, const char* text) {
    // Exactly the room given on the heap, so AddressSanitizer sees any overrun.
    constexpr int Platz = 4;
    for (int modus = 0; modus < 2; ++modus) {
        const auto liste = std::make_unique<Zug[]>(Platz);
        const Zug* ende = wurzelzugListe(b.partie.stellung, b.knoten, text, modus, liste.get(), Platz);
        PRUEFE(ende >= liste.get() && ende <= liste.get() + Platz);
        for (const Zug* z = liste.get(); z != ende; ++z)
            PRUEFE(istLegal(b.partie.stellung, b.knoten, *z));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string text(reinterpret_cast<const char*>(daten), groesse);
    const Brett_t* b = bretter();
    for (int i = 0; i <= AnzahlFens; ++i) {
        pruefeKoordinaten(b[i], text.c_str());
        pruefeSan(b[i], text.c_str());
        pruefeWurzelzuege(b[i], text.c_str());
    }
    return 0;
}
