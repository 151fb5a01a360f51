// Where the engine finds its book: a GUI may start it in any working
// directory. The real executable, copied into a scratch tree laid out as
// "make install" lays it out, plays from the book in the working directory,
// else from the one beside it, else from the installed data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/buchort.h"
#include "tests/engine_prozess.h"

namespace {

namespace fs = std::filesystem;

// The engine's answer to "go depth 3" from the start position when started
// in `arbeit`: the best move, and whether it came from the book (no search
// iteration reported before it).
std::string antwort(const std::string& programm, const std::string& arbeit, bool& ausBuch) {
    char alt[4096];
    if (!getcwd(alt, sizeof alt) || chdir(arbeit.c_str()) != 0)
        return "chdir";
    EngineProzess_t e(programm);
    if (chdir(alt) != 0)
        return "chdir back";
    if (!e.sende("uci") || !e.warteAuf("uciok"))
        return "no uciok";
    e.sende("position startpos");
    e.sende("go depth 3");
    std::vector<std::string> davor;
    const auto zeile = e.warteAuf("bestmove", &davor);
    e.sende("quit");
    if (!zeile || e.warteAufEnde() != 0)
        return "no bestmove";
    ausBuch = true;
    for (const std::string& z : davor)
        if (z.rfind("info depth", 0) == 0)
            ausBuch = false;
    return zeile->substr(9, 4);
}

TEST(BuchOrt, EngineFindetSeinBuchAusJedemArbeitsordner) {
    const fs::path wurzel = fs::path(TEST_BUILD_DIR) / ("buchort_" + std::to_string(getpid()));
    const fs::path bin = wurzel / "bin", daten = wurzel / "share/games/brindlex", arbeit = wurzel / "arbeit";
    for (const fs::path& p : {bin, daten, arbeit})
        fs::create_directories(p);
    const fs::path programm = bin / "brindlex";
    fs::copy_file(ENGINE_PATH, programm, fs::copy_options::overwrite_existing);
    // One book per place, each with another single move.
    std::ofstream(arbeit / "Brindlex.opn") << "c2c4 1 * *";
    std::ofstream(bin / "Brindlex.opn") << "e2e4 1 * *";
    std::ofstream(daten / "Brindlex.opn") << "d2d4 1 * *";

    struct Fall_t {
        fs::path entfernen;  // before this case
        const char* zug;
        bool ausBuch;
    };
    const Fall_t faelle[] = {
        {{}, "c2c4", true},
        {arbeit / "Brindlex.opn", "e2e4", true},
        {bin / "Brindlex.opn", "d2d4", true},
        {daten / "Brindlex.opn", "", false},
    };
    for (const Fall_t& f : faelle) {
        if (!f.entfernen.empty())
            fs::remove(f.entfernen);
        bool ausBuch = false;
        const std::string zug = antwort(programm, arbeit, ausBuch);
        EXPECT_EQ(ausBuch, f.ausBuch) << zug;
        if (f.ausBuch) {
            EXPECT_EQ(zug, f.zug);
        }
    }
    if (!HasFailure())
        fs::remove_all(wurzel);
}

TEST(BuchOrt, OrteFuerRelativeUndAbsoluteNamen) {
    const std::vector<std::string> orte = buchOrte("sub/x.opn");
    ASSERT_EQ(orte.size(), 3u);
    EXPECT_EQ(orte[0], "sub/x.opn");
    // The test program is the running executable here.
    const std::string ordner = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(orte[1], ordner + "sub/x.opn");
    EXPECT_EQ(orte[2], ordner + "../share/games/brindlex/sub/x.opn");
    EXPECT_EQ(buchOrte("/abs/x.opn"), std::vector<std::string>{"/abs/x.opn"});
    EXPECT_EQ(buchOrte(""), std::vector<std::string>{""});
    EXPECT_EQ(findeBuchdatei("/nonexistent/x.opn"), "/nonexistent/x.opn");
    EXPECT_EQ(findeBuchdatei("nonexistent_book_name.opn"), "nonexistent_book_name.opn");
}

}  // namespace
