// Compares the engine's bitbases with Syzygy WDL tables on random positions.
//
//   bb_stichprobe SYZYGY_DIR QBB_DIR NAME COUNT [SEED] [eine]
//
// Draws COUNT random legal positions of the material NAME (side 0's pieces
// white or black at random, either side to move, an en-passant square
// whenever the position allows one in a quarter of the draws), probes them
// as the search does (the file of the position's orientation and its mirror,
// white = side 0 of the name probed first) and with Syzygy through Debian's
// libfathom. Syzygy's cursed win counts as a win, its blessed loss as a
// loss. Prints every disagreement as "DIFF FEN bitbase=R syzygy=R" (R from
// white's view: 1 white wins, 0 neither, -1 black wins; at most 50 lines),
// then one summary line. Exit status 0 when there is no disagreement and
// every probe answered, 1 otherwise, 2 on bad arguments.
//
// With "eine" only NAME.qbb is read, not its mirror: its own bit, whether
// the name's first side wins, against Syzygy's answer to the same question
// (for a name whose mirror has not been made).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <tbprobe.h>
}

#include "bitbase/cache.h"
#include "bitbase/index.h"
#include "board/partie.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "board/zugmachen.h"

namespace {

const char* const Fen = "?PNBRQK";  // FEN letter of each piece type

struct Stueck_t {
    int farbe, typ;
};

// One random placement as a FEN, or "" when it is not a legal position.
std::string ziehe(const std::vector<Stueck_t>& stuecke, std::mt19937_64& zufall, bool& mitEp) {
    char brett[64];
    std::memset(brett, 0, sizeof brett);
    for (const Stueck_t& s : stuecke) {
        int f;
        do {
            f = int(zufall() % 64);
            // Pawns never stand on the first or last rank (rows 0 and 7).
        } while (brett[f] || (s.typ == Bauer && ((f >> 3) == 0 || (f >> 3) == 7)));
        brett[f] = s.farbe == 0 ? Fen[s.typ] : char(Fen[s.typ] + 32);
    }
    const int amZug = int(zufall() % 2);
    // En passant: a pawn of the side not to move that just made a double
    // step (row 4 for white, row 3 for black in 0 = eighth-rank rows), both
    // squares behind it empty, a pawn of the side to move beside it.
    std::vector<int> ep;
    const char gegnerBauer = amZug == 0 ? 'p' : 'P', eigenerBauer = amZug == 0 ? 'P' : 'p';
    const int zeile = amZug == 0 ? 3 : 4, hinter = amZug == 0 ? -8 : 8;
    for (int c = 0; c < 8; ++c) {
        const int f = zeile * 8 + c;
        if (brett[f] != gegnerBauer || brett[f + hinter] || brett[f + 2 * hinter])
            continue;
        if ((c > 0 && brett[f - 1] == eigenerBauer) || (c < 7 && brett[f + 1] == eigenerBauer))
            ep.push_back(f + hinter);
    }
    mitEp = !ep.empty() && zufall() % 4 == 0;
    std::string fen;
    for (int r = 0; r < 8; ++r) {
        int leer = 0;
        for (int c = 0; c < 8; ++c) {
            const char x = brett[r * 8 + c];
            if (!x) {
                ++leer;
                continue;
            }
            if (leer)
                fen += char('0' + leer), leer = 0;
            fen += x;
        }
        if (leer)
            fen += char('0' + leer);
        if (r < 7)
            fen += '/';
    }
    fen += amZug == 0 ? " w - " : " b - ";
    if (mitEp) {
        const int f = ep[zufall() % ep.size()];
        fen += char('a' + (f & 7));
        fen += char('8' - (f >> 3));
    } else {
        fen += '-';
    }
    return fen;
}

// Syzygy's WDL from white's view: 1, 0, -1; 2 when the probe failed.
int syzygy(const Stellung_t& s) {
    std::uint64_t bb[2] = {}, typ[7] = {};
    for (int f = 0; f < 64; ++f)
        for (int c = 0; c < 2; ++c)
            for (int t = Bauer; t <= Koenig; ++t)
                if ((s.farbe[c].bb[t] >> f) & 1) {
                    const std::uint64_t b = std::uint64_t(1) << (f ^ 56);  // fathom: a1 = 0
                    bb[c] |= b;
                    typ[t] |= b;
                }
    const unsigned ep = s.epFeld ? unsigned(s.epFeld ^ 56) : 0;
    const unsigned w = tb_probe_wdl(bb[0], bb[1], typ[Koenig], typ[Dame], typ[Turm], typ[Laeufer], typ[Springer],
                                    typ[Bauer], 0, 0, ep, s.amZug == 0);
    if (w == TB_RESULT_FAILED)
        return 2;
    const int amZug = w >= TB_CURSED_WIN ? 1 : w <= TB_BLESSED_LOSS ? -1 : 0;
    return s.amZug == 0 ? amZug : -amZug;
}

// The bit of `name`'s own file for a position whose pieces of colour
// `seite0` are the name's first side: 1 that side wins, 0 not, -1 no answer.
int eigenesBit(BitbaseCache_t& cache, const char* name, const Stellung_t& s, int seite0) {
    int typen[2][BitbaseMaxSteine + 1], felder[2][BitbaseMaxSteine + 1];
    const int spiegel = seite0 == 0 ? 0 : 56;  // the name's first side plays up the board
    for (int i = 0; i < 2; ++i) {
        const Farbblock_t& fb = s.farbe[i == 0 ? seite0 : 1 - seite0];
        int n = 0;
        for (int typ : {Koenig, Dame, Turm, Laeufer, Springer, Bauer})
            for (int j = 0; j < fb.anzahl[typ]; ++j) {
                typen[i][n] = typ;
                felder[i][n++] = fb.liste[typ - 1][j] ^ spiegel;
            }
        typen[i][n] = 0;
    }
    BitbaseStellung_t b;
    const int amZug = s.amZug == seite0 ? 0 : 1;
    if (!ausListen(b, typen[0], typen[1], felder[0], felder[1], amZug, s.epFeld ? s.epFeld ^ spiegel : 0) ||
        std::strcmp(b.name, name) != 0)
        return -1;
    return cache.liesBit(name, index(b), false);
}

}  // namespace

int main(int argc, char** argv) {
    const bool eine = argc == 7 && std::strcmp(argv[6], "eine") == 0;
    if (argc < 5 || argc > 7 || (argc == 7 && !eine)) {
        std::fprintf(stderr, "usage: %s SYZYGY_DIR QBB_DIR NAME COUNT [SEED] [eine]\n", argv[0]);
        return 2;
    }
    const char* name = argv[3];
    BitbaseStellung_t b;
    if (!ausName(b, name)) {
        std::fprintf(stderr, "bb_stichprobe: \"%s\" is not a bitbase name\n", name);
        return 2;
    }
    const long long anzahl = std::atoll(argv[4]);
    const std::uint64_t saat = argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 1;
    if (!tb_init(argv[1]) || TB_LARGEST < unsigned(b.steinzahl())) {
        std::fprintf(stderr, "bb_stichprobe: no Syzygy tables of %d pieces in %s\n", b.steinzahl(), argv[1]);
        return 2;
    }
    BitbaseCache_t cache(std::uint64_t(64) << 20);
    cache.setzePfad(argv[2]);

    std::vector<Stueck_t> stuecke;
    for (int i = 0; i < b.steinzahl(); ++i)
        stuecke.push_back({b.seite(i), b.steine[i].typ});
    std::mt19937_64 zufall(saat);
    long long gezogen = 0, verglichen = 0, verschieden = 0, fehlt = 0, mitEp = 0, schwarzZuerst = 0;
    long long ergebnisse[3] = {};  // bitbase: black wins, neither, white wins
    while (verglichen + fehlt < anzahl) {
        // Side 0 of the name plays black in half the positions: the probe
        // then reads the mirrored name first.
        const bool tausch = zufall() % 2;
        std::vector<Stueck_t> s = stuecke;
        if (tausch)
            for (Stueck_t& x : s)
                x.farbe ^= 1;
        bool ep = false;
        const std::string fen = ziehe(s, zufall, ep);
        ++gezogen;
        Partie_t p;
        Knoteninfo_t k;
        if (!setzePartie(p, k, fen.c_str()))
            continue;
        const Stellung_t& st = p.stellung;
        // The side not to move must not be in check.
        if ((k.angriffe[st.amZug].angegriffen >> st.farbe[1 - st.amZug].koenig()) & 1)
            continue;
        int e = 0;
        int z = syzygy(st);
        bool gefunden;
        if (eine) {
            // The question of the name's file: does its first side win?
            const int seite0 = tausch ? 1 : 0;
            if (z != 2)
                z = z == (seite0 == 0 ? 1 : -1) ? 1 : 0;
            e = eigenesBit(cache, name, st, seite0);
            gefunden = e >= 0;
        } else {
            gefunden = cache.sondiere(st, false, e);
        }
        if (!gefunden || z == 2) {
            if (++fehlt <= 10)
                std::printf("MISSING %s bitbase=%s syzygy=%s\n", fen.c_str(), gefunden ? "found" : "missing",
                            z == 2 ? "failed" : "found");
            continue;
        }
        ++verglichen;
        mitEp += st.epFeld != 0;
        schwarzZuerst += tausch;
        ++ergebnisse[e + 1];
        if (e != z && ++verschieden <= 50)
            std::printf("DIFF %s bitbase=%d syzygy=%d%s\n", fen.c_str(), e, z, eine ? " (first side wins)" : "");
    }
    std::printf("%s: %lld positions compared, %lld disagreements, %lld not answered; "
                "%lld with en passant, %lld with side 0 as black; ",
                name, verglichen, verschieden, fehlt, mitEp, schwarzZuerst);
    if (eine)
        std::printf("its own file only: the first side wins %lld, not %lld", ergebnisse[2], ergebnisse[1]);
    else
        std::printf("bitbase says white wins %lld, neither %lld, black wins %lld", ergebnisse[2], ergebnisse[1],
                    ergebnisse[0]);
    std::printf(" (%lld placements drawn)\n", gezogen);
    return verschieden == 0 && fehlt == 0 ? 0 : 1;
}
