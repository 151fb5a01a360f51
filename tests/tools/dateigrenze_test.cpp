// No output destroys the file it replaces: every writing command runs under a
// file-size limit (a full disk, as far as the writer can tell) over a good
// file, which must keep every byte, with the error reported and no
// temporary file left behind. (With the test tools, not the front end: the
// children it forks start threads, which ThreadSanitizer does not allow.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testordner.h"
#include "tools/csvn.h"
#include "tools/testpos.h"

namespace {

constexpr rlim_t Grenze = 2048;  // bytes a file may grow to in the child

std::string lies(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
}

void schreibe(const std::string& pfad, const std::string& text) {
    std::ofstream(pfad, std::ios::binary) << text;
}

std::set<std::string> inhaltVon(const std::string& ordner) {
    std::set<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
        namen.insert(e.path().filename().string());
    return namen;
}

// Runs `lauf` in a child whose files may not grow past `Grenze` (SIGXFSZ
// ignored, so a write past it fails with EFBIG) with standard error in
// `fehler`; returns the exit status.
int mitGrenze(const std::function<int()>& lauf, const std::string& fehler) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int f = open(fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(f, 2);
        const rlimit r{Grenze, Grenze};
        setrlimit(RLIMIT_FSIZE, &r);
        signal(SIGXFSZ, SIG_IGN);
        _exit(lauf());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The engine reading `befehle` as its input (to its end).
std::function<int()> engine(const std::string& befehle) {
    return [befehle] {
        const int ein = open(befehle.c_str(), O_RDONLY);
        const int aus = open("/dev/null", O_WRONLY);
        dup2(ein, 0);
        dup2(aus, 1);
        execl(ENGINE_PATH, ENGINE_PATH, static_cast<char*>(nullptr));
        return 127;
    };
}

// `n` lines of the opening positions, each through `form`.
std::string stellungen(int n, const std::function<std::string(const std::string&)>& form) {
    std::ifstream ein(std::string(DATA_DIR) + "/openings/masters-8ply.epd");
    std::string text, zeile;
    for (int i = 0; i < n && std::getline(ein, zeile); ++i)
        text += form(zeile.substr(0, zeile.rfind(" 0 "))) + "\n";
    return text;
}

TEST(Dateigrenze, KeineAusgabeZerstoertIhrZiel) {
    const std::string o = neuerTestOrdner("grenze");
    const std::string pgn = std::string(DATA_DIR) + "/games/masters-elite-1950-2025-400.pgn";
    const std::string buch = std::string(DATA_DIR) + "/../Brindlex.opn";
    schreibe(o + "/liste.txt", stellungen(40, [](const std::string& fen) { return "0.5 " + fen; }));
    schreibe(o + "/fens.txt", stellungen(40, [](const std::string& fen) { return fen; }));
    const std::string partien = lies(pgn);
    schreibe(o + "/eine.pgn", partien.substr(0, partien.find("[Event ", 10)));  // the first game
    std::string ergebnisse;
    for (const std::string& fen : {std::string("8/8/8/8/8/2k5/8/K7 w - -"), std::string("8/8/8/8/8/3k4/8/K7 w - -")})
        for (int i = 0; i < 20; ++i)
            ergebnisse += "      -8      24  1 " + fen + "\n";
    schreibe(o + "/wiederholt.txt", "  1 42\n");
    const std::string gut = std::string(3000, 'g');  // the good file each output must keep

    struct Fall_t {
        const char* name;
        std::string ziel;
        std::vector<std::string> befehle;  // engine input; empty: `lauf`
        std::function<int()> lauf;
        int status;
    };
    const std::string z = o + "/ziel";
    const std::vector<Fall_t> faelle = {
        {"book write", z, {"uci", "book add " + pgn, "book write " + z + " threshold 1000 width 25"}, {}, 0},
        {"book writeEPD", z, {"uci", "book add " + pgn, "book writeEPD " + z + " threshold 1000 width 25"}, {}, 0},
        {"book write960", z, {"uci", "book add " + pgn, "book write960 " + z + " threshold 1000 width 25"}, {}, 0},
        {"book writemem", z, {"uci", "book add " + pgn, "book writemem " + z}, {}, 0},
        {"book makepos", z, {"uci", "book makepos " + o + "/liste.txt out " + z + " nodes 300 hash 1"}, {}, 0},
        {"book positions", z, {"uci", "book positions " + buch + " out " + z}, {}, 0},
        {"time write", z, {"uci", "time init 300", "time write " + z}, {}, 0},
        {"--CSVN", z, {},
         [&] { return csvnLauf((o + "/fens.txt").c_str(), z.c_str(), CsvnSuche_t{0, 500}); }, 1},
        {"--Testpos merge", z, {},
         [&] {
             return testposZusammenfuehren((o + "/wiederholt.txt").c_str(), (o + "/ergebnisse.txt").c_str(), z.c_str())
                        ? 0
                        : 1;
         },
         1},
        {"--Testpos results", o + "/ergebnisse.txt", {},
         [&] {
             schreibe(o + "/konf", o + "/ergebnisse.txt\n-1\n" + o + "/eine.pgn\n" + o + "/w2.txt\n1\n");
             TestposEinstellung_t e;
             e.suchZeit = 5000;
             e.protokoll = std::fopen("/dev/null", "w");
             return testposLauf((o + "/konf").c_str(), e) ? 0 : 1;
         },
         1},
    };
    for (const Fall_t& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string inhalt = f.ziel == z ? gut : ergebnisse;
        schreibe(f.ziel, inhalt);
        schreibe(o + "/ergebnisse.txt", ergebnisse);
        const std::string befehle = testOrdner() + "/grenze_befehle.txt";
        std::string text;
        for (const std::string& b : f.befehle)
            text += b + "\n";
        schreibe(befehle, text);
        const std::set<std::string> vorher = inhaltVon(o);
        const std::string fehler = testOrdner() + "/grenze_fehler.txt";
        EXPECT_EQ(mitGrenze(f.befehle.empty() ? f.lauf : engine(befehle), fehler), f.status);
        EXPECT_EQ(lies(f.ziel), inhalt);
        const std::string meldung = lies(fehler);
        EXPECT_NE(meldung.find("info string error writing " + f.ziel + ": File too large"), std::string::npos)
            << meldung;
        std::set<std::string> nachher = inhaltVon(o);
        nachher.erase("konf");
        nachher.erase("w2.txt");
        EXPECT_EQ(nachher, vorher);
    }
}

}  // namespace
