// What testing frameworks and packagers run: "make EXE=<name>" and
// "make install PREFIX=<dir>" through the top-level Makefile, on this build
// tree (nothing is compiled again when it is up to date), into a scratch
// folder under the tests' build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_prozess.h"

namespace {

namespace fs = std::filesystem;

const fs::path Quellen = fs::path(DATA_DIR).parent_path();
const fs::path Baum = fs::path(TEST_BUILD_DIR).parent_path();

std::string lies(const fs::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::stringstream text;
    text << ein.rdbuf();
    return text.str();
}

// Runs a shell command with its output into `protokoll`; the exit status.
// A make that runs the tests passes its job server down: not to this one.
int fuehreAus(const std::string& befehl, const fs::path& protokoll) {
    const std::string voll = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " + befehl + " >'" + protokoll.string() + "' 2>&1";
    const int status = std::system(voll.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool antwortetUciok(const std::string& programm) {
    EngineProzess_t e(programm);
    if (!e.sende("uci") || !e.warteAuf("uciok"))
        return false;
    e.sende("quit");
    return e.warteAufEnde() == 0;
}

class PaketTest : public ::testing::Test {
protected:
    PaketTest() : ordner(fs::path(TEST_BUILD_DIR) / ("paket_" + std::to_string(getpid()))) {
        fs::create_directories(ordner);
    }
    ~PaketTest() override {
        if (!HasFailure())
            fs::remove_all(ordner);
    }
    std::string make(const std::string& argumente) const {
        return "make -s -C '" + Quellen.string() + "' " + argumente;
    }
    fs::path ordner;
};

TEST_F(PaketTest, MakeExeLiefertDasPopcntProgramm) {
    const fs::path exe = ordner / "foo";
    ASSERT_EQ(fuehreAus(make("EXE='" + exe.string() + "' EXE_BUILD='" + Baum.string() + "'"), ordner / "make.log"), 0)
        << lies(ordner / "make.log");
    EXPECT_EQ(lies(exe), lies(ENGINE_POPCNT_PATH));
    EXPECT_TRUE(antwortetUciok(exe));
}

TEST_F(PaketTest, MakeInstall) {
    const fs::path prefix = ordner / "prefix";
    ASSERT_EQ(fuehreAus(make("install PREFIX='" + prefix.string() + "' BUILD='" + Baum.string() + "'"),
                        ordner / "install.log"),
              0)
        << lies(ordner / "install.log");
    for (const char* datei : {"bin/brindlex", "bin/brindlex_popcnt", "share/games/brindlex/Brindlex.opn",
                              "share/doc/brindlex/README.md", "share/man/man6/brindlex.6",
                              "share/games/plugins/xboard/brindlex.eng"})
        EXPECT_TRUE(fs::is_regular_file(prefix / datei)) << datei;
    EXPECT_EQ(lies(prefix / "bin/brindlex"), lies(ENGINE_PATH));
    EXPECT_EQ(lies(prefix / "bin/brindlex_popcnt"), lies(ENGINE_POPCNT_PATH));
    EXPECT_EQ(lies(prefix / "share/games/brindlex/Brindlex.opn"), lies(Quellen / "Brindlex.opn"));

    // The plugin: its spec, a command line that is the installed engine
    // alone (a native XBoard engine, no -fUCI), the variant.
    std::istringstream plugin(lies(prefix / "share/games/plugins/xboard/brindlex.eng"));
    std::string spec, befehl, varianten;
    std::getline(plugin, spec);
    std::getline(plugin, befehl);
    std::getline(plugin, varianten);
    EXPECT_EQ(spec, "plugin spec 0.0");
    EXPECT_EQ(varianten, "chess");
    const std::string programm = befehl.substr(0, befehl.find(' '));
    EXPECT_EQ(befehl, (prefix / "bin/brindlex").string());
    EXPECT_EQ(access(programm.c_str(), X_OK), 0) << befehl;

    // The manual page renders without a warning of the formatter.
    const fs::path seite = prefix / "share/man/man6/brindlex.6";
    EXPECT_EQ(fuehreAus("man -l -Tutf8 '" + seite.string() + "'", ordner / "man.txt"), 0);
    EXPECT_NE(lies(ordner / "man.txt").find("bench"), std::string::npos);
    EXPECT_EQ(fuehreAus("groff -man -Tutf8 -ww -z '" + seite.string() + "'", ordner / "groff.txt"), 0);
    EXPECT_EQ(lies(ordner / "groff.txt"), "");

    // Started by a GUI in another working directory, the installed engine
    // plays from the installed book: a best move without a search.
    const fs::path arbeit = ordner / "arbeit";
    fs::create_directories(arbeit);
    char alt[4096];
    ASSERT_NE(getcwd(alt, sizeof alt), nullptr);
    ASSERT_EQ(chdir(arbeit.c_str()), 0);
    EngineProzess_t e(programm);
    ASSERT_EQ(chdir(alt), 0);
    ASSERT_TRUE(e.sende("uci") && e.warteAuf("uciok"));
    e.sende("position startpos");
    e.sende("go depth 3");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("bestmove", &davor));
    for (const std::string& z : davor)
        EXPECT_NE(z.rfind("info depth", 0), 0u) << z;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);

    // Started by xboard from the plugin's command line, it speaks XBoard.
    EngineProzess_t x(befehl);
    ASSERT_TRUE(x.sende("xboard") && x.sende("protover 2") && x.warteAuf("feature done=1"));
    x.sende("quit");
    EXPECT_EQ(x.warteAufEnde(), 0);
}

}  // namespace
