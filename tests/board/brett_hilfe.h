#pragma once
// Shared helpers of the board tests: EPD suites, a plain perft and a walk
// over every node of a perft tree.
#include <cstdint>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/partie.h"
#include "board/zugmachen.h"

struct EpdZeile_t {
    std::string fen;
    std::vector<std::pair<int, std::uint64_t>> zaehler;  // (depth, leaves)
};

inline std::vector<EpdZeile_t> ladeEpd(const std::string& datei) {
    std::vector<EpdZeile_t> zeilen;
    std::ifstream ein(std::string(DATA_DIR) + "/perft/" + datei);
    for (std::string zeile; std::getline(ein, zeile);) {
        const auto semikolon = zeile.find(';');
        if (semikolon == std::string::npos) continue;
        EpdZeile_t e{zeile.substr(0, semikolon), {}};
        std::istringstream rest(zeile.substr(semikolon));
        for (std::string teil; std::getline(rest, teil, ';');) {
            std::istringstream t(teil);
            std::string d;
            std::uint64_t n;
            if (t >> d >> n && d.size() > 1 && d[0] == 'D') e.zaehler.emplace_back(std::stoi(d.substr(1)), n);
        }
        zeilen.push_back(e);
    }
    return zeilen;
}

// Leaves of the legal move tree: full make above the last ply, the legal
// move count at it (as the engine's perft does).
inline std::uint64_t zaehlePerft(Stellung_t& s, const Knoteninfo_t& k, int tiefe) {
    if (tiefe == 1) return std::uint64_t(zaehleLegaleZuege(s, k));
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    Knoteninfo_t neu;
    Ruecknahme_t r;
    std::uint64_t n = 0;
    for (Zug* z = zuege; z != ende; ++z)
        if (macheZug(s, k, neu, *z, r)) {
            n += zaehlePerft(s, neu, tiefe - 1);
            nimmZurueck(r);
        }
    return n;
}

// Calls `besuche` on every node of the legal move tree to `tiefe` plies (root included).
inline void besucheBaum(Stellung_t& s, const Knoteninfo_t& k, int tiefe,
                        const std::function<void(Stellung_t&, const Knoteninfo_t&)>& besuche) {
    besuche(s, k);
    if (tiefe == 0) return;
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    Knoteninfo_t neu;
    Ruecknahme_t r;
    for (Zug* z = zuege; z != ende; ++z)
        if (macheZug(s, k, neu, *z, r)) {
            besucheBaum(s, neu, tiefe - 1, besuche);
            nimmZurueck(r);
        }
}

// Visits every node of the trees to `tiefe` plies of every position of a
// suite; stops at the first fatal failure and names its root.
inline void besucheSuitenBaeume(int tiefe, const std::function<void(Stellung_t&, const Knoteninfo_t&)>& besuche,
                                const char* datei = "standard.epd") {
    for (const auto& e : ladeEpd(datei)) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, e.fen.c_str()));
        besucheBaum(p.stellung, k, tiefe, besuche);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "in the tree of " << e.fen;
            return;
        }
    }
}
