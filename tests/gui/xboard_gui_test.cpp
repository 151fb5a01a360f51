// The engine under a real GUI: Debian's xboard, without a window (-noGUI) on
// a virtual X server (Xvfb), plays short games against Fairy-Max and Phalanx
// with pondering off and on, on a clock with a depth limit, and restarted
// between games in a folder without a start-up file; it claims the draw in
// a stalemate position it gets to move in, analyses the start position,
// which is in the opening book, and analyses a saved game with a repetition
// in "Analyze File" mode. Every game must end by mate, a draw rule,
// resignation or xboard's adjudication, never by an illegal move, a time
// forfeit, a crash or a hang; the engine must never refuse a move xboard
// sends; the analysis must show thinking lines, and the analysed game must
// keep its result and get variations of moves only.
//
// Without xboard or Xvfb (Debian packages xboard, xvfb) the program ends
// with exit status 77, which CTest reports as skipped; a case whose opponent
// is missing (fairymax, phalanx) is skipped alone. Runs under the CTest
// label "gui" only (make test-gui): a few minutes of games.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/testordner.h"

namespace {

namespace fs = std::filesystem;

// The installed program `name`, looked for where Debian puts games and tools.
std::string programm(const char* name) {
    for (const char* ordner : {"/usr/games/", "/usr/bin/", "/usr/local/games/", "/usr/local/bin/"}) {
        const std::string pfad = std::string(ordner) + name;
        if (access(pfad.c_str(), X_OK) == 0)
            return pfad;
    }
    return "";
}

std::string lies(const fs::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::stringstream text;
    text << ein.rdbuf();
    return text.str();
}

// Starts `argv` in its own process group with `umgebung` added to the
// environment, in `ordner`, its output into `protokoll`. The process id, or
// -1.
pid_t starteProzess(const std::vector<std::string>& argv, const std::vector<std::string>& umgebung,
                    const fs::path& ordner, const fs::path& protokoll) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    const int aus = open(protokoll.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int ein = open("/dev/null", O_RDONLY);
    if (aus < 0 || ein < 0 || chdir(ordner.c_str()) != 0)
        _exit(127);
    dup2(ein, 0);
    dup2(aus, 1);
    dup2(aus, 2);
    for (const std::string& e : umgebung)
        putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// Waits up to `ms` for the process to end; its wait status, or nothing.
std::optional<int> warte(pid_t pid, int ms) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (std::chrono::steady_clock::now() >= ende)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Ends a process and its group: SIGTERM to the process, after a grace time
// SIGKILL to the whole group (the engines it started among them).
void beende(pid_t pid, int gnadeMs = 3000) {
    kill(pid, SIGTERM);
    if (!warte(pid, gnadeMs)) {
        kill(-pid, SIGKILL);
        (void)warte(pid, 5000);
    }
    kill(-pid, SIGKILL);
}

// A virtual X server on the first free display from :90 to :99 (no lock
// file, no socket, and the server stays up), ended with the test program.
class XServer_t {
public:
    bool starte(const std::string& xvfb, const fs::path& ordner) {
        for (int n = 90; n <= 99; ++n) {
            const std::string nummer = std::to_string(n);
            std::string anzeige = ":";
            anzeige += nummer;
            const fs::path lock = fs::path("/tmp") / (".X" + nummer + "-lock");
            const fs::path sockel = fs::path("/tmp/.X11-unix") / ("X" + nummer);
            if (fs::exists(lock) || fs::exists(sockel))
                continue;
            pid_ = starteProzess({xvfb, anzeige, "-screen", "0", "1024x768x16", "-nolisten", "tcp"}, {}, ordner,
                                 ordner / ("xvfb" + nummer + ".log"));
            if (pid_ < 0)
                return false;
            // Up when its socket is there; gone at once when the display was
            // taken meanwhile.
            for (int i = 0; i < 100; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (warte(pid_, 0)) {
                    pid_ = -1;
                    break;
                }
                if (fs::exists(sockel)) {
                    anzeige_ = anzeige;
                    return true;
                }
            }
            if (pid_ > 0) {
                beende(pid_);
                pid_ = -1;
            }
        }
        return false;
    }
    ~XServer_t() {
        if (pid_ > 0)
            beende(pid_);
    }
    const std::string& anzeige() const { return anzeige_; }

private:
    pid_t pid_ = -1;
    std::string anzeige_;
};

// One game of a PGN file as xboard saves it.
struct PgnPartie_t {
    std::string weiss, schwarz, ergebnis;
    std::string grund;  // the comment in front of the result
};

std::string tag(const std::string& partie, const std::string& name) {
    const std::string kopf = "[" + name + " \"";
    const std::size_t p = partie.find(kopf);
    if (p == std::string::npos)
        return "";
    const std::size_t a = p + kopf.size();
    return partie.substr(a, partie.find('"', a) - a);
}

std::vector<PgnPartie_t> liesPgn(const std::string& text) {
    std::vector<PgnPartie_t> partien;
    for (std::size_t p = text.find("[Event "); p != std::string::npos;) {
        const std::size_t naechste = text.find("[Event ", p + 1);
        const std::string teil = text.substr(p, naechste == std::string::npos ? std::string::npos : naechste - p);
        PgnPartie_t g;
        g.weiss = tag(teil, "White");
        g.schwarz = tag(teil, "Black");
        g.ergebnis = tag(teil, "Result");
        const std::size_t zu = teil.rfind('}');
        const std::size_t auf = zu == std::string::npos ? zu : teil.rfind('{', zu);
        if (auf != std::string::npos)
            g.grund = teil.substr(auf + 1, zu - auf - 1);
        partien.push_back(g);
        p = naechste;
    }
    return partien;
}

std::string klein(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A regular end: mate, a draw rule, resignation, an agreed draw or xboard's
// adjudication ("Drawn game" is Phalanx's claim of a draw rule); never a
// forfeit, an illegal move, a fallen flag or an engine that went away.
bool regulaeresEnde(const std::string& grund) {
    const std::string g = klein(grund);
    for (const char* falsch : {"forfeit", "illegal", "on time", "flag", "false", "crash", "exit", "disconnect",
                               "abort", "unexpected"})
        if (g.find(falsch) != std::string::npos)
            return false;
    for (const char* gut : {"mates", "checkmate", "stalemate", "resigns", "repetition", "insufficient", "50 move",
                            "50-move", "draw agreed", "drawn game", "adjudication", "bare king", "trivial draw"})
        if (g.find(gut) != std::string::npos)
            return true;
    return false;
}

// A game the opponent lost by its own fault (its flag fell, it moved
// illegally, it went away): that tells nothing about our engine, so it does
// not fail the test; the same end with our engine as the loser does.
bool gegnerVersagt(const PgnPartie_t& g) {
    const bool unserSieg = (g.ergebnis == "1-0" && g.weiss.rfind("Brindlex", 0) == 0) ||
                        (g.ergebnis == "0-1" && g.schwarz.rfind("Brindlex", 0) == 0);
    return unserSieg && !regulaeresEnde(g.grund);
}

// The lines xboard's debug file shows from the first engine (ours).
std::vector<std::string> vomErsten(const std::string& debug) {
    std::vector<std::string> zeilen;
    std::istringstream ein(debug);
    std::string z;
    while (std::getline(ein, z)) {
        const std::size_t p = z.find("<first : ");
        if (p != std::string::npos)
            zeilen.push_back(z.substr(p + 9));
    }
    return zeilen;
}

// A thinking line: "depth score time nodes pv", the four numbers first.
bool istDenkzeile(const std::string& z) {
    int tiefe = 0, score = 0;
    double zeit = 0, knoten = 0;
    return !z.empty() && std::isdigit(static_cast<unsigned char>(z[0])) &&
           std::sscanf(z.c_str(), "%d %d %lf %lf", &tiefe, &score, &zeit, &knoten) == 4;
}

class XBoardGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xboard_ = programm("xboard");
        const std::string xvfb = programm("Xvfb");
        if (xboard_.empty() || xvfb.empty()) {
            std::printf("skipped: %s is not installed\n", xboard_.empty() ? "xboard" : "Xvfb");
            std::fflush(stdout);
            std::exit(77);
        }
        ordner_ = new fs::path(fs::path(testOrdner()) / "gui");
        fs::create_directories(*ordner_);
        // The engine's working directory: its start-up file names the
        // shipped book, so the first moves come from the book.
        std::ofstream(*ordner_ / "Brindlex.ini")
            << "; the engine under xboard\nsetoption name BookFile value " << DATA_DIR << "/../Brindlex.opn\n";
        // A new user's folder: no start-up file.
        fs::create_directories(*ordner_ / "ohne_ini");
        server_ = new XServer_t;
        if (!server_->starte(xvfb, *ordner_)) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete ordner_;
        ordner_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server_, nullptr) << "no virtual X server could be started on :90 to :99";
    }

    // Runs xboard with our engine first (working in `engineOrdner`, by
    // default the one with the start-up file) and `argumente` after; its own
    // home folder keeps it off the user's settings. The wait status, or
    // nothing when it was still running after `ms` (then it is ended).
    std::optional<int> xboard(const std::string& name, const std::vector<std::string>& argumente, int ms,
                              const fs::path& engineOrdner = {}) {
        const fs::path fd = engineOrdner.empty() ? *ordner_ : engineOrdner;
        std::vector<std::string> argv = {xboard_,      "-fcp",      ENGINE_PATH, "-fd",
                                         fd.string(), "-noGUI", "-popupExitMessage", "false",
                                         "-saveSettingsOnExit", "false", "-debug", "-nameOfDebugFile",
                                         (*ordner_ / (name + ".debug")).string()};
        argv.insert(argv.end(), argumente.begin(), argumente.end());
        const fs::path heim = *ordner_ / ("heim_" + name);
        fs::create_directories(heim);
        const pid_t pid = starteProzess(argv, {"DISPLAY=" + server_->anzeige(), "HOME=" + heim.string()}, *ordner_,
                                        *ordner_ / (name + ".log"));
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return std::nullopt;
        const std::optional<int> status = warte(pid, ms);
        if (status) {
            kill(-pid, SIGKILL);  // an engine left behind
            return status;
        }
        beende(pid);
        return std::nullopt;
    }

    static std::string xboard_;
    static fs::path* ordner_;
    static XServer_t* server_;
};

std::string XBoardGui::xboard_;
fs::path* XBoardGui::ordner_ = nullptr;
XServer_t* XBoardGui::server_ = nullptr;

struct Match_t {
    const char* name;
    const char* gegner;  // program name
    bool ponder;
    int partien;  // more than one: the engine plays both colours
    const char* zeit = "0:10";  // xboard's -tc and -inc
    const char* inkrement = "0.1";
    const char* tiefe = nullptr;  // xboard's -depth, when given
    bool neuOhneIni = false;  // restarted for each game (-xreuse), no start-up file
};

class XBoardMatch : public XBoardGui, public ::testing::WithParamInterface<Match_t> {};

TEST_P(XBoardMatch, GamesEndRegularly) {
    const Match_t& m = GetParam();
    const std::string gegner = programm(m.gegner);
    if (gegner.empty())
        GTEST_SKIP() << m.gegner << " is not installed (Debian package " << m.gegner << ")";
    const fs::path pgn = *ordner_ / (std::string(m.name) + ".pgn");
    std::vector<std::string> argumente = {"-scp", gegner, "-matchGames", std::to_string(m.partien), "-tc", m.zeit,
                                          "-inc", m.inkrement, "-saveGameFile", pgn.string(), "-autoCallFlag", "true",
                                          "-ponderNextMove", m.ponder ? "true" : "false"};
    if (m.tiefe)
        argumente.insert(argumente.end(), {"-depth", m.tiefe});
    if (m.neuOhneIni)
        argumente.push_back("-xreuse");
    const std::optional<int> status =
        xboard(m.name, argumente, m.partien * 150000, m.neuOhneIni ? *ordner_ / "ohne_ini" : fs::path());
    ASSERT_TRUE(status) << "xboard still running after " << m.partien * 150 << " s (a hang)";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << lies(*ordner_ / (std::string(m.name) + ".log"));

    const std::vector<PgnPartie_t> partien = liesPgn(lies(pgn));
    ASSERT_EQ(int(partien.size()), m.partien) << lies(pgn);
    int weiss = 0;
    for (const PgnPartie_t& g : partien) {
        EXPECT_TRUE(g.ergebnis == "1-0" || g.ergebnis == "0-1" || g.ergebnis == "1/2-1/2") << g.ergebnis;
        EXPECT_TRUE(regulaeresEnde(g.grund) || gegnerVersagt(g)) << g.weiss << " - " << g.schwarz << ": {" << g.grund << "} "
                                             << g.ergebnis;
        weiss += g.weiss.rfind("Brindlex", 0) == 0;
        std::printf("%s - %s: {%s} %s\n", g.weiss.c_str(), g.schwarz.c_str(), g.grund.c_str(), g.ergebnis.c_str());
    }
    EXPECT_EQ(weiss, (m.partien + 1) / 2);

    // The engine took every move xboard sent and reported no error.
    for (const std::string& z : vomErsten(lies(*ordner_ / (std::string(m.name) + ".debug")))) {
        EXPECT_NE(z.rfind("Illegal move", 0), 0u) << z;
        EXPECT_NE(z.rfind("Error", 0), 0u) << z;
    }
}

constexpr Match_t Matches[] = {
    {"fairymax", "fairymax", false, 1},
    {"fairymax_ponder", "fairymax", true, 2},
    {"phalanx", "phalanx", false, 1},
    {"phalanx_ponder", "phalanx", true, 2},
    // "sd" and the clock together: the depth must not cost the game on time.
    {"fairymax_depth", "fairymax", false, 1, "0:05", "0", "30"},
    // xboard starts the engine anew for each game; without a start-up file
    // it once took the engine for a protocol-1 one and no game started.
    {"fairymax_restart", "fairymax", false, 2, "0:05", "0.05", nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Gegner, XBoardMatch, ::testing::ValuesIn(Matches),
                         [](const ::testing::TestParamInfo<Match_t>& i) { return std::string(i.param.name); });

// xboard's analysis mode from the start (a book position): the engine
// thinks and shows its lines until xboard is closed.
TEST_F(XBoardGui, AnalysisShowsThinking) {
    const std::optional<int> status = xboard("analyse", {"-initialMode", "Analysis"}, 6000);
    EXPECT_FALSE(status) << "xboard left analysis mode by itself";
    const std::vector<std::string> zeilen = vomErsten(lies(*ordner_ / "analyse.debug"));
    const auto denk = std::count_if(zeilen.begin(), zeilen.end(), istDenkzeile);
    EXPECT_GE(denk, 5) << "thinking lines in analysis";
    for (const std::string& z : zeilen) {
        EXPECT_NE(z.rfind("move ", 0), 0u) << z;
        EXPECT_NE(z.rfind("Error", 0), 0u) << z;
    }
}

// A game from a position in which the engine, to move, is stalemated: it
// must claim the draw at once (once it stayed silent and lost on time).
// xboard 4.9.1 takes any claim in the very position it loaded for false
// ("False draw claim"), since it judges claims only after a move, so its
// claim test is off here.
TEST_F(XBoardGui, StalemateFromTheStart) {
    const std::string fairymax = programm("fairymax");
    if (fairymax.empty())
        GTEST_SKIP() << "fairymax is not installed (Debian package fairymax)";
    const fs::path fen = *ordner_ / "patt.fen";
    std::ofstream(fen) << "8/8/8/8/8/1k6/2q5/K7 w - - 0 1\n";
    const std::optional<int> status =
        xboard("patt", {"-scp", fairymax, "-matchGames", "1", "-tc", "0:05", "-inc", "0", "-loadPositionFile",
                        fen.string(), "-testClaims", "false"},
               60000);
    ASSERT_TRUE(status) << "xboard still running after 60 s (a hang)";
    const std::string debug = lies(*ordner_ / "patt.debug");
    const std::vector<std::string> zeilen = vomErsten(debug);
    EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), "1/2-1/2 {Stalemate}"), zeilen.end());
    EXPECT_NE(debug.find(">first : result 1/2-1/2 {Stalemate}"), std::string::npos) << "the game ended otherwise";
    for (const std::string& z : zeilen)
        EXPECT_NE(z.rfind("move ", 0), 0u) << z;
}

// "Analyze File" over a saved game with a threefold repetition: the engine
// claims nothing there, so the game keeps its result, and the variations
// xboard saves from the thinking lines are moves only.
TEST_F(XBoardGui, AnalyzeFileKeepsTheResult) {
    const fs::path partie = *ordner_ / "wiederholung.pgn";
    std::ofstream(partie) << "[Event \"Analyse\"]\n[Site \"?\"]\n[Date \"2026.12.13\"]\n[Round \"1\"]\n"
                             "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
                             "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. e4 e5 6. Qh5 Nc6 7. Bc4 Nf6 "
                             "8. Qxf7# 1-0\n\n";
    const fs::path gespeichert = *ordner_ / "analysiert.pgn";
    // xboard stays in the mode when the game is done: ended after 20 s.
    (void)xboard("analysefile",
                 {"-mode", "AnalyzeFile", "-loadGameFile", partie.string(), "-timeDelay", "0.3", "-saveGameFile",
                  gespeichert.string()},
                 20000);
    const std::string text = lies(gespeichert);
    const std::vector<PgnPartie_t> partien = liesPgn(text);
    ASSERT_FALSE(partien.empty()) << "nothing saved";
    for (const PgnPartie_t& g : partien)
        EXPECT_EQ(g.ergebnis, "1-0") << text;
    // Every variation: coordinate moves, nothing else.
    int varianten = 0;
    for (std::size_t auf = text.find('('); auf != std::string::npos; auf = text.find('(', auf + 1)) {
        const std::size_t zu = text.find(')', auf);
        ASSERT_NE(zu, std::string::npos) << text;
        std::istringstream zuege(text.substr(auf + 1, zu - auf - 1));
        std::string zug;
        while (zuege >> zug)
            EXPECT_TRUE(zug.size() >= 4 && zug.size() <= 5 && zug[0] >= 'a' && zug[0] <= 'h' && zug[1] >= '1' &&
                        zug[1] <= '8' && zug[2] >= 'a' && zug[2] <= 'h' && zug[3] >= '1' && zug[3] <= '8')
                << "(" << text.substr(auf + 1, zu - auf - 1) << ")";
        ++varianten;
    }
    EXPECT_GE(varianten, 10) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos) << text;
}

}  // namespace
