#pragma once
// Position sets of the evaluation tests and benchmark: the nodes of the perft
// trees of the standard suite and positions replayed from the shared games.
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"

struct Testknoten_t {
    Stellung_t s;
    Knoteninfo_t k;
};

inline std::vector<std::string> ladeEpdFens(const std::string& pfad) {
    std::vector<std::string> fens;
    std::ifstream ein(pfad);
    for (std::string zeile; std::getline(ein, zeile);) {
        const auto semikolon = zeile.find(';');
        if (semikolon != std::string::npos) fens.push_back(zeile.substr(0, semikolon));
    }
    return fens;
}

// Every position of the games in `pfad` (up to `maxSpiele` games), replayed
// from the SAN move text; a game stops at its first unreadable move.
inline std::vector<Testknoten_t> ladePartieStellungen(const std::string& pfad, int maxSpiele) {
    std::vector<Testknoten_t> knoten;
    std::ifstream ein(pfad);
    std::string zeile, text;
    int spiele = 0;
    auto spiele_ab = [&]() {
        if (text.empty()) return;
        Partie_t p;
        Knoteninfo_t k;
        if (!setzePartie(p, k, nullptr)) return;
        Stellung_t s = p.stellung;
        knoten.push_back({s, k});
        std::string ohne;
        int klammer = 0;
        for (char c : text) {  // drop comments and variations
            if (c == '{' || c == '(') ++klammer;
            else if (c == '}' || c == ')') --klammer;
            else if (klammer == 0) ohne += c;
        }
        std::istringstream woerter(ohne);
        for (std::string w; woerter >> w;) {
            const auto punkt = w.find_last_of('.');
            if (punkt != std::string::npos) w = w.substr(punkt + 1);
            while (!w.empty() && (w.back() == '+' || w.back() == '#' || w.back() == '!' || w.back() == '?')) w.pop_back();
            if (w.empty() || w[0] == '$' || std::isdigit(static_cast<unsigned char>(w[0])) || w == "*") continue;
            const Zug z = liesSan(s, k, w.c_str());
            if (!z) break;
            Knoteninfo_t neu;
            Ruecknahme_t r;
            if (!macheZug(s, k, neu, z, r)) break;
            k = neu;
            knoten.push_back({s, k});
        }
        text.clear();
        ++spiele;
    };
    while (spiele < maxSpiele && std::getline(ein, zeile)) {
        if (!zeile.empty() && zeile[0] == '[') {
            spiele_ab();
            continue;
        }
        text += zeile + ' ';
    }
    if (spiele < maxSpiele) spiele_ab();
    return knoten;
}
