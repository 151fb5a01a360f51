// The set of bitbases behind "make bitbases": the names of up to five pieces
// in creation order with the smaller bitbases each one reads, and a resumed
// run that creates only what is missing (bitbase/bitbases.py, and the
// Snakemake workflow beside it when snakemake is installed).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/bitbase/bb_hilfe.h"

namespace {

const std::string Quelle = std::string(DATA_DIR) + "/..";
const std::string Skript = Quelle + "/bitbase/bitbases.py";

// Standard output of a shell command and its exit status.
std::pair<std::string, int> lauf(const std::string& befehl) {
    std::string aus;
    std::FILE* rohr = popen(befehl.c_str(), "r");
    if (!rohr)
        return {"", -1};
    char puffer[4096];
    std::size_t n;
    while ((n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0)
        aus.append(puffer, n);
    return {aus, pclose(rohr)};
}

struct Eintrag_t {
    std::string name;
    std::vector<std::string> vor;
};

std::vector<Eintrag_t> liste(int steine) {
    auto [aus, status] = lauf("python3 " + Skript + " list " + std::to_string(steine));
    EXPECT_EQ(status, 0);
    std::vector<Eintrag_t> l;
    std::istringstream ein(aus);
    std::string zeile;
    while (std::getline(ein, zeile)) {
        std::istringstream z(zeile);
        Eintrag_t e;
        z >> e.name;
        e.name.pop_back();  // the colon
        for (std::string v; z >> v;)
            e.vor.push_back(v);
        l.push_back(e);
    }
    return l;
}

int bauern(const std::string& n) { return int(std::count(n.begin(), n.end(), 'B')); }

TEST(BitbaseSatz, NamenInErzeugungsreihenfolgeMitVoraussetzungen) {
    const std::vector<Eintrag_t> l = liste(5);
    // Counted by hand: k non-king pieces, p of them pawns. The p pawns split
    // between the sides in p + 1 ways; the other k - p pieces are a multiset
    // of the 8 (side, piece) kinds, C(k - p + 7, 7) of them.
    const std::map<std::pair<int, int>, int> erwartet = {
        {{3, 0}, 8},  {{3, 1}, 2},   {{4, 0}, 36}, {{4, 1}, 16}, {{4, 2}, 3},
        {{5, 0}, 120}, {{5, 1}, 72}, {{5, 2}, 24}, {{5, 3}, 4}};
    std::map<std::pair<int, int>, int> gezaehlt;
    std::map<std::string, std::size_t> stelle;
    std::pair<int, int> vorige{0, 0};
    for (std::size_t i = 0; i < l.size(); ++i) {
        const std::string& n = l[i].name;
        const std::pair<int, int> gruppe{int(n.size()), bauern(n)};
        ++gezaehlt[gruppe];
        EXPECT_LE(vorige, gruppe) << n << ": fewer pieces first, then fewer pawns";
        vorige = gruppe;
        EXPECT_TRUE(stelle.emplace(n, i).second) << n << " twice";
        for (const std::string& v : l[i].vor) {
            ASSERT_TRUE(stelle.count(v)) << v << " of " << n << " is not created before it";
        }
    }
    EXPECT_EQ(gezaehlt, erwartet);
    EXPECT_EQ(l.size(), 285u);  // 10 + 55 + 220

    // Prerequisites worked out by hand: every capture of one or more non-king
    // pieces, and every promotion with or without captures, where side 0
    // keeps a piece besides its king.
    const std::map<std::string, std::string> vor = {
        {"KDK", ""},
        {"KKD", ""},
        {"KKTL", ""},
        {"KBK", "KDK KTK KLK KSK"},
        {"KLKB", "KLK KLKD KLKT KLKL KLKS"},
        {"KTTKT", "KTK KTTK KTKT"},
        {"KDTKT", "KDK KTK KDTK KDKT KTKT"},
        {"KTBKT", "KDK KTK KLK KSK KBK KDTK KTTK KTLK KTSK KDKT KTKT KLKT KSKT KTBK KBKT "
                  "KDTKT KTTKT KTLKT KTSKT"},
        {"KKDB", ""},
    };
    for (const Eintrag_t& e : l) {
        auto it = vor.find(e.name);
        if (it == vor.end())
            continue;
        std::string text;
        for (const std::string& v : e.vor)
            text += (text.empty() ? "" : " ") + v;
        EXPECT_EQ(text, it->second) << e.name;
    }
    // The first names, in order.
    const std::vector<std::string> anfang = {"KDK", "KTK", "KLK", "KSK", "KKD", "KKT", "KKL", "KKS", "KBK", "KKB"};
    for (std::size_t i = 0; i < anfang.size(); ++i)
        EXPECT_EQ(l[i].name, anfang[i]);
}

// Modification time of each file of the folder's three-piece set.
std::map<std::string, long long> zeiten(const std::string& dir) {
    std::map<std::string, long long> z;
    for (const char* n : {"KDK", "KTK", "KLK", "KSK", "KKD", "KKT", "KKL", "KKS", "KBK", "KKB"}) {
        struct stat st;
        z[n] = stat((dir + "/" + n + ".qbb").c_str(), &st) == 0
                   ? (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec
                   : -1;
    }
    return z;
}

// A complete run, then two files removed: the next run creates exactly those
// two, leaves the others untouched, and makes the same bytes again.
void pruefeFortsetzung(const std::string& dir, const std::string& befehl) {
    auto [aus1, s1] = lauf(befehl + " 2>&1");
    ASSERT_EQ(s1, 0) << aus1;
    const auto vorher = zeiten(dir);
    for (const auto& [n, t] : vorher)
        ASSERT_GE(t, 0) << n << " missing after the first run";
    auto [kbk, sk] = lauf("cat " + dir + "/KBK.qbb | od -An -tx1");
    ASSERT_EQ(sk, 0);
    ASSERT_EQ(std::remove((dir + "/KTK.qbb").c_str()), 0);
    ASSERT_EQ(std::remove((dir + "/KBK.qbb").c_str()), 0);
    auto [aus2, s2] = lauf(befehl + " 2>&1");
    ASSERT_EQ(s2, 0) << aus2;
    const auto nachher = zeiten(dir);
    for (const auto& [n, t] : nachher) {
        if (n == "KTK" || n == "KBK")
            EXPECT_GE(t, 0) << n << " not created again";
        else
            EXPECT_EQ(t, vorher.at(n)) << n << " created again";
    }
    EXPECT_EQ(lauf("cat " + dir + "/KBK.qbb | od -An -tx1").first, kbk);
    // The progress names the two tables, which of how many, and the clock.
    EXPECT_NE(aus2.find("KBK: creating"), std::string::npos) << aus2;
    EXPECT_NE(aus2.find("KTK: Iteration"), std::string::npos) << aus2;
    EXPECT_EQ(aus2.find("KDK: creating"), std::string::npos) << aus2;
    EXPECT_NE(aus2.find("/10] KBK"), std::string::npos) << aus2;
    EXPECT_NE(aus2.find("left"), std::string::npos) << aus2;
}

// A workflow run directly (a cluster's snakemake) writes no start line:
// the estimate then rests on the recorded times of the finished tables
// (eight of one minute each), not on a run that seems to have just begun.
TEST(BitbaseSatz, SchaetztOhneStartzeileAusDenTabellenzeiten) {
    const std::string dir = neuerTestOrdner("aufzeichnung");
    {
        std::FILE* f = std::fopen((dir + "/.bitbases-run").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const char* n : {"KDK", "KTK", "KLK", "KSK", "KKD", "KKT", "KKL", "KKS"})
            std::fprintf(f, "done %s 60.00 59.00 1000\n", n);
        std::fclose(f);
    }
    auto [aus, status] = lauf("cd " + dir + " && python3 -c \"import sys; sys.path.insert(0, '" + Quelle +
                              "/bitbase'); import bitbases; k, z = bitbases.fortschritt('KBK', 3); print(k, z())\"");
    ASSERT_EQ(status, 0) << aus;
    EXPECT_NE(aus.find("run 0:08:00"), std::string::npos) << aus;
    EXPECT_EQ(aus.find("about 0:00:00 left"), std::string::npos) << aus;
    EXPECT_NE(aus.find("left"), std::string::npos) << aus;
}

TEST(BitbaseSatz, FortgesetzterLaufErzeugtNurDieFehlendenDateien) {
    const std::string dir = neuerTestOrdner("satz");
    pruefeFortsetzung(dir, "python3 " + Skript + " all " + ENGINE_PATH + " " + dir + " 3");
}

TEST(BitbaseSatz, FortgesetzterSnakemakeLaufErzeugtNurDieFehlendenDateien) {
    if (lauf("command -v snakemake").second != 0)
        GTEST_SKIP() << "snakemake is not installed";
    const std::string dir = neuerTestOrdner("snakemake");
    pruefeFortsetzung(dir, "snakemake -s " + Quelle + "/bitbase/Snakefile --directory " + dir +
                               " --cores 2 --config engine=" + ENGINE_PATH + " pieces=3");
}

}  // namespace
