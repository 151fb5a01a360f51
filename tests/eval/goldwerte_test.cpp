// Every term of the evaluation pinned for a table of positions: openings and
// middlegames from master games, positions built to wake single terms
// (outposts, x-rays, pins, shelter cases, races, drawish scaling ...) and every
// endgame recognizer, each with its colour flip and mostly with both sides to
// move, and 69 positions picked from games and random endgames so that every
// table entry (mobility, squares, shelter, danger curve, recognizer tables)
// that 72,000 such positions reach is used at least once. The colour-symmetry tests cannot see a value fault both colours share;
// this table can: a changed table entry, a middlegame/endgame swap, a dropped
// condition or a flipped sign moves some term of some line.
//
// data/eval/golden_terms.txt holds "FEN;terms" per line, the terms as
// `evaltool --terms` prints them. Regenerate it only when a change of the
// evaluation is intended (and say so in the commit):
//   cut -d';' -f1 data/eval/golden_terms.txt > /tmp/fens
//   build/evaltool --terms < /tmp/fens | paste -d';' /tmp/fens - > data/eval/golden_terms.txt
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/partie.h"
#include "eval/termzeile.h"

namespace {

// "V a=1 b=2/3" -> {"value=V", "a=1", "b=2/3"}
std::vector<std::string> zerlege(const std::string& zeile) {
    std::vector<std::string> teile;
    std::istringstream ein(zeile);
    for (std::string t; ein >> t;) teile.push_back(teile.empty() ? "value=" + t : t);
    return teile;
}

std::string name(const std::string& term) { return term.substr(0, term.find('=')); }

}  // namespace

TEST(Goldwerte, JederTermJederStellung) {
    std::ifstream ein(std::string(DATA_DIR) + "/eval/golden_terms.txt");
    ASSERT_TRUE(ein);
    auto c = std::make_unique<Bewertungscaches_t>();
    int zeilen = 0, falsch = 0;
    for (std::string zeile; std::getline(ein, zeile);) {
        const auto semikolon = zeile.find(';');
        ASSERT_NE(semikolon, std::string::npos) << zeile;
        const std::string fen = zeile.substr(0, semikolon);
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, fen.c_str())) << fen;
        ++zeilen;
        const std::vector<std::string> soll = zerlege(zeile.substr(semikolon + 1));
        const std::vector<std::string> ist = zerlege(termZeile(p.stellung, k, *c));
        ASSERT_EQ(ist.size(), soll.size()) << fen;
        std::string abweichungen;
        for (std::size_t i = 0; i < soll.size(); ++i) {
            ASSERT_EQ(name(ist[i]), name(soll[i])) << fen;
            if (ist[i] != soll[i]) abweichungen += "  " + soll[i] + " now " + ist[i].substr(ist[i].find('=') + 1);
        }
        if (!abweichungen.empty() && ++falsch <= 20) ADD_FAILURE() << fen << ":" << abweichungen;
    }
    EXPECT_EQ(falsch, 0) << "positions with a changed term";
    EXPECT_GE(zeilen, 200);
}
