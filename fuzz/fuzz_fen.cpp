// FEN reading on arbitrary bytes. Whatever is accepted must write back as a
// FEN that reads as the same position. A position the game record accepts is
// also walked one ply deep: every make and take back keeps the incremental
// keys and attack records equal to those from scratch and restores the board.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "board/partie.h"
#include "board/zug.h"
#include "board/zugmachen.h"
#include "fuzz/pruefe.h"

namespace {

void pruefeRundreise(const char* text) {
    Stellung_t a;
    if (!liesFen(a, text))
        return;
    char fen[100];
    schreibeFen(a, fen);
    Stellung_t b;
    PRUEFE(liesFen(b, fen));
    PRUEFE(gleich(a, b));
    for (int f = 0; f < 2; ++f) {
        PRUEFE(a.farbe[f].turmKurz == b.farbe[f].turmKurz);
        PRUEFE(a.farbe[f].turmLang == b.farbe[f].turmLang);
    }
    char nochmal[100];
    schreibeFen(b, nochmal);
    PRUEFE(std::strcmp(fen, nochmal) == 0);
}

bool gleicheInfo(const Knoteninfo_t& a, const Knoteninfo_t& b) {
    if (a.belegt != b.belegt || a.schluessel != b.schluessel || a.bauernSchluessel != b.bauernSchluessel ||
        a.bauerKoenigSchluessel != b.bauerKoenigSchluessel || a.materialSchluessel != b.materialSchluessel)
        return false;
    for (int f = 0; f < 2; ++f) {
        const Angriffe_t& x = a.angriffe[f];
        const Angriffe_t& y = b.angriffe[f];
        if (x.angegriffen != y.angegriffen || x.doppelt != y.doppelt || x.bauern != y.bauern ||
            x.drohungen != y.drohungen || x.fesselungen != y.fesselungen)
            return false;
    }
    return true;
}

void pruefeZuege(const char* text) {
    Partie_t p;
    Knoteninfo_t k;
    if (!setzePartie(p, k, text))
        return;
    Stellung_t& s = p.stellung;
    Knoteninfo_t frisch;
    berechneKnoteninfo(s, frisch);
    PRUEFE(gleicheInfo(k, frisch));

    Zug zuege[MaxZuege];
    Zug* const ende = erzeugeAlleZuege(s, k, zuege);
    PRUEFE(ende - zuege <= MaxZuege);
    for (Zug* z = zuege; z != ende; ++z) {
        const Stellung_t vorher = s;
        Knoteninfo_t kind;
        Ruecknahme_t r;
        if (macheZug(s, k, kind, *z, r)) {
            berechneKnoteninfo(s, frisch);
            PRUEFE(gleicheInfo(kind, frisch));
            nimmZurueck(r);
        }
        PRUEFE(gleich(s, vorher));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string text(reinterpret_cast<const char*>(daten), groesse);
    pruefeRundreise(text.c_str());
    pruefeZuege(text.c_str());
    return 0;
}
