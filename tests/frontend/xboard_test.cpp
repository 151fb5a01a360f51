// The XBoard front end in-process: the message queue (slot choice, order,
// overflow, shut-down), the XBoard output's texts and numbers, and the
// interpreter driving a recording stand-in for the UCI interpreter, so every
// UCI line it sends and every GUI line it writes can be compared exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "frontend/xboard_ausgabe.h"
#include "frontend/xboard_interface.h"
#include "frontend/xboard_queue.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "tests/testordner.h"

namespace {

// Records the UCI lines; can hold the queue thread inside one line.
class UciAttrappe_t : public Eingabe_t {
public:
    // The line is stored before any waiting, so zeilen() already shows it while the queue thread
    // is stuck here. Only the first line can block; the lines after it find a size above 1 and
    // pass straight through.
    void verarbeite(const char* zeile) override {
        std::unique_lock<std::mutex> sperre(mutex_);
        zeilen_.emplace_back(zeile);
        if (halten_ && zeilen_.size() == 1) {
            gehalten_ = true;
            signal_.notify_all();
            // The wait gives up mutex_, which is what lets the test thread read zeilen_ and call
            // gibFrei() in the meantime. The predicate also covers spurious wake-ups and a release
            // that came earlier.
            signal_.wait(sperre, [this] { return !halten_; });
        }
    }
    void eingabeEnde() override {}
    // Takes no lock, so call it before the queue that feeds this object is built; after that the
    // queue thread may already be reading the flag.
    void halteErste() { halten_ = true; }
    // Blocks until the first line has arrived and its thread is held. Without a preceding
    // halteErste() it waits forever, since gehalten_ is set nowhere else.
    void warteBisGehalten() {
        std::unique_lock<std::mutex> sperre(mutex_);
        signal_.wait(sperre, [this] { return gehalten_; });
    }
    // Has to run before the test waits for the queue to drain: a held thread drains nothing, and
    // both sides would wait for each other.
    void gibFrei() {
        std::lock_guard<std::mutex> sperre(mutex_);
        halten_ = false;
        signal_.notify_all();
    }
    // Returns a copy made under the lock, so a test can compare it while the queue thread goes on
    // appending.
    std::vector<std::string> zeilen() {
        std::lock_guard<std::mutex> sperre(mutex_);
        return zeilen_;
    }
    // Emptying the list also makes the next line count as the first again, so it would be held if
    // halten_ is still set.
    void leere() {
        std::lock_guard<std::mutex> sperre(mutex_);
        zeilen_.clear();
    }

private:
    std::mutex mutex_;
    // Serves both directions, the queue thread reporting that it is held and the test releasing
    // it, hence notify_all and a predicate at each wait.
    std::condition_variable signal_;
    std::vector<std::string> zeilen_;
    bool halten_ = false;
    bool gehalten_ = false;
};

// Keeps the written lines instead of printing them.
class SammelXBoard_t : public XBoardAusgabe_t {
public:
    explicit SammelXBoard_t(const Suchgrenzen_t& g) : XBoardAusgabe_t(g) {}
    // Lines that come while the output is muted are lost, not kept for later. The NoOutput tests
    // rely on this. The lock is needed because the queue thread writes while the test thread
    // reads.
    void schreibeZeile(const char* text) override {
        if (istStumm())
            return;
        std::lock_guard<std::mutex> sperre(m_);
        zeilen_.emplace_back(text);
    }
    std::vector<std::string> zeilen() {
        std::lock_guard<std::mutex> sperre(m_);
        return zeilen_;
    }
    void leere() {
        std::lock_guard<std::mutex> sperre(m_);
        zeilen_.clear();
    }

private:
    std::mutex m_;
    std::vector<std::string> zeilen_;
};

// Drops leading and trailing spaces and turns each run of spaces into one: "go  depth 7 " becomes
// "go depth 7". A space is taken only if something other than a space stands before it in the
// result.
std::string einfach(std::string s) {
    std::string r;
    for (char c : s)
        if (c != ' ' || (!r.empty() && r.back() != ' '))
            r += c;
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

// ---------------------------------------------------------------- queue

TEST(XboardQueue, SlotFollowsLength) {
    // The lengths do not count the terminating zero and sit in pairs on both sides of each limit:
    // 998 and 999, 1998 and 1999, 74998 and 74999. Slot -1 means that no slot was long enough and
    // the message went to the overflow list.
    struct Fall_t {
        std::size_t laenge;
        int slot;
    } const faelle[] = {
        {10, 63}, {998, 63}, {999, 5}, {1500, 5}, {1998, 5}, {1999, 2}, {74998, 2}, {74999, -1}, {80000, -1},
    };
    UciAttrappe_t uci;
    Suchgrenzen_t g;
    SammelXBoard_t aus(g);
    // Declared after uci and aus so that it is destroyed first: its destructor still delivers
    // pending messages to them.
    XboardUciQueue_t q(uci, aus);
    for (const Fall_t& f : faelle) {
        const std::string text(f.laenge, 'x');
        ASSERT_TRUE(q.lege(text.c_str()));
        EXPECT_EQ(q.letzterSlot(), f.slot) << f.laenge;
        // Draining after each message leaves every slot free for the next one, so the slot chosen
        // depends on the length alone. It also makes the record complete before it is read.
        q.warteBisLeer();
        const auto z = uci.zeilen();
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(z.back(), text) << f.laenge;
    }
}

// 64 messages in the ring at once all run, and a full queue keeps taking
// messages without blocking, in order.
TEST(XboardQueue, FullRingAndOverflowKeepEveryMessageInOrder) {
    UciAttrappe_t uci;
    // Set before the queue exists, so the first message is certain to be held.
    uci.halteErste();
    Suchgrenzen_t g;
    SammelXBoard_t aus(g);
    XboardUciQueue_t q(uci, aus);
    // Too long for any slot: taken from the overflow list, so while the
    // queue thread is held inside it every slot is free.
    ASSERT_TRUE(q.lege(std::string(80000, 'g').c_str()));
    // Until the thread has taken the long message it may still be counted in the overflow list,
    // and the check for 0 below would depend on timing.
    uci.warteBisGehalten();
    std::vector<std::string> erwartet{std::string(80000, 'g')};
    // These 64 short messages take all the free slots while the thread is held, so none of them
    // may spill over.
    for (int i = 0; i < 64; ++i) {
        erwartet.push_back("klein " + std::to_string(i));
        ASSERT_TRUE(q.lege(erwartet.back().c_str()));
    }
    EXPECT_EQ(q.ueberlaufAnzahl(), 0u);
    // With no slot free, all 100 of these must overflow whatever their length. Every tenth is
    // long, for example i = 3 gives 3003 times 'd', so both sizes have to keep their place in the
    // order.
    for (int i = 0; i < 100; ++i) {
        erwartet.push_back(i % 10 == 3 ? std::string(3000 + i, 'a' + i % 26) : "mehr " + std::to_string(i));
        ASSERT_TRUE(q.lege(erwartet.back().c_str()));
    }
    EXPECT_EQ(q.ueberlaufAnzahl(), 100u);
    uci.gibFrei();
    q.warteBisLeer();
    EXPECT_EQ(uci.zeilen(), erwartet);
    // Once drained, short messages use the slots again.
    ASSERT_TRUE(q.lege("wieder"));
    // A medium message took slot 5 in the test above, so 6 or more means a slot for short
    // messages, and not -1, the overflow list.
    EXPECT_GE(q.letzterSlot(), 6);
}

// Each round destroys the queue right after three messages were put in, when some may still be
// waiting. The destructor has to run them and end its thread before the next round, so the shared
// record holds 200 * 3 = 600 lines.
TEST(XboardQueue, DestroyRunsWhatIsPendingAndEnds) {
    UciAttrappe_t uci;
    Suchgrenzen_t g;
    SammelXBoard_t aus(g);
    for (int i = 0; i < 200; ++i) {
        XboardUciQueue_t q(uci, aus);
        for (int j = 0; j < 3; ++j)
            ASSERT_TRUE(q.lege("x"));
    }
    EXPECT_EQ(uci.zeilen().size(), 600u);
}

TEST(XboardQueue, KindsAndTheNoOutputSwitch) {
    UciAttrappe_t uci;
    Suchgrenzen_t g;
    SammelXBoard_t aus(g);
    XboardUciQueue_t q(uci, aus);
    q.lege("unknown command", NachrichtArt::Fehler, "foo bar");
    q.lege("bad", NachrichtArt::Fehler);
    q.lege("setoption name NoOutput value true");
    q.lege("versteckt", NachrichtArt::Gui);
    q.lege("setoption name NoOutput value false");
    q.lege("sichtbar", NachrichtArt::Gui);
    q.warteBisLeer();
    EXPECT_EQ(aus.zeilen(),
              (std::vector<std::string>{"Error (unknown command): foo bar", "Error (bad): internal error", "sichtbar"}));
    EXPECT_EQ(uci.zeilen(), (std::vector<std::string>{"setoption name NoOutput value true",
                                                      "setoption name NoOutput value false"}));
}

// ---------------------------------------------------------------- output

TEST(XBoardAusgabe, ScoreMapping) {
    // Ordinary scores shrink to a tenth with halves rounded away from zero: 15 gives 2, 200000
    // gives 20000. Near zero 1 gives 0 but 2 already gives 1. At the top 249999 and -249998 both
    // give 100001 in size, while 250000 itself gives 100000.
    const int faelle[][2] = {{249999, 100001}, {-249998, -100001}, {15, 2}, {-15, -2}, {1, 0},
                             {-1, 0},          {0, 0},             {2, 1},  {200000, 20000}, {250000, 100000}};
    for (const auto& f : faelle)
        EXPECT_EQ(xboardScore(f[0]), f[1]) << f[0];
}

// Returns the generator's own move that matches the text, or 0 if there is none. Legality is not
// tested here, so a caller must name a move it knows to be legal. The node info is computed
// afresh, so the position alone is enough.
Zug zugAus(const Stellung_t& s, const char* text) {
    Knoteninfo_t k;
    berechneKnoteninfo(s, k);
    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    const Zug g = liesZug(s, text);
    for (Zug* z = liste; z < ende; ++z)
        if (gleicherZug(*z, g))
            return *z;
    return 0;
}

TEST(XBoardAusgabe, ThinkingLinePonderKibitzAndHint) {
    Suchgrenzen_t g;
    g.startzeit = Suchgrenzen_t::jetzt() + 100000;  // a time of -10000 cs shows the field is there
    SammelXBoard_t aus(g);
    // The output reads "kibitz" through the options it is handed below. With it on, the thinking
    // line is written a second time behind "tellall ".
    Optionen_t optionen(UciOptionen);
    ASSERT_TRUE(optionen.setze("setoption name kibitz value true"));
    aus.setzeOptionen(&optionen);
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    // The second move of the line exists only after the first, so a copy of the position is moved
    // on to look up e7e5 while p stays at the start for the output call.
    Stellung_t nachE4 = p.stellung;
    Zug pv[2] = {zugAus(p.stellung, "e2e4"), 0};
    Ruecknahme_t r;
    Knoteninfo_t k2;
    ASSERT_TRUE(macheZug(nachE4, k, k2, pv[0], r));
    pv[1] = zugAus(nachE4, "e7e5");

    // The two trailing spaces are the padding used in the move list; they must not show inside the
    // parentheses of the thinking line.
    aus.setzePonderText("d7d5  ");
    // Score 15 comes out as 2, depth 3 and 1234 nodes go through unchanged, and the ponder move
    // stands before the two moves of the line.
    aus.hauptvariante(p.stellung, pv, 2, 15, -100, 100, 3, 5, 0, 1234, 0, 7, false);
    const auto z = aus.zeilen();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], "3 2 -10000 1234 (d7d5) e2e4 e7e5");
    EXPECT_EQ(z[1], "tellall " + z[0]);
    // The score is kept in the engine's own scale, 15 and not the 2 shown to the GUI, because the
    // decisions on resigning and draws work on it.
    EXPECT_EQ(aus.letzterScore(), 15);
    char hinweis[8];
    aus.hinweisText(hinweis);
    EXPECT_STREQ(hinweis, "");  // only analysis mode keeps a hint

    aus.leere();
    // Now in analysis mode the first move of the line is kept as the hint, and an empty ponder
    // text leaves out the parentheses. The start time is unchanged, so the time field is still
    // -10000.
    aus.starteAnalyse(20);
    aus.setzePonderText("");
    aus.hauptvariante(p.stellung, pv, 2, -15, -100, 100, 0, 0, 0, 5, 0, 0, false);
    aus.hinweisText(hinweis);
    EXPECT_STREQ(hinweis, "e2e4");
    EXPECT_EQ(aus.zeilen().at(0), "0 -2 -10000 5 e2e4 e7e5");

    // "nopost": nothing written, but the score still counts for draw
    // offers and resignation.
    aus.leere();
    aus.starteSuche(20);
    aus.denkAnzeige = false;
    aus.hauptvariante(p.stellung, pv, 2, -500, -100, 100, 4, 0, 0, 5, 0, 0, false);
    EXPECT_TRUE(aus.zeilen().empty());
    EXPECT_EQ(aus.letzterScore(), -500);
}

TEST(XBoardAusgabe, StatisticsLine) {
    Suchgrenzen_t g;
    SammelXBoard_t aus(g);
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    // The 20 is the number of legal moves and comes back as the last number of the statistics
    // line.
    aus.starteAnalyse(20);
    // This is move 3 of 20, so moves 3 to 20 are still open, the current one included: 18, the
    // value expected below.
    aus.aktuellerZug(p.stellung, zugAus(p.stellung, "g1f3"), 3, 0);
    aus.iterationsStatistik(6, 9, 100, 4321, 0, 0);
    aus.schreibeStatistik();
    const auto z = aus.zeilen();
    ASSERT_EQ(z.size(), 1u);
    // The start values are ones the checks below would refuse, so a field that was not read cannot
    // pass by chance. %15s leaves room for the terminating zero in zug.
    double zeit = -1, knoten = 0;
    int tiefe = 0, offen = 0, alle = 0;
    char zug[16] = "";
    ASSERT_EQ(std::sscanf(z[0].c_str(), "stat01: %lf %lf %d %d %d %15s", &zeit, &knoten, &tiefe, &offen, &alle, zug),
              6)
        << z[0];
    EXPECT_GE(zeit, 0);
    EXPECT_EQ(knoten, 4321);
    EXPECT_EQ(tiefe, 6);
    EXPECT_EQ(offen, 18);
    EXPECT_EQ(alle, 20);
    EXPECT_STREQ(zug, "g1f3");
}

// ---------------------------------------------------------------- interpreter

class XBoardTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so everything xb refers to must be
    // declared before it. Being last, xb is also destroyed first, while uci and aus still exist to
    // take what it has left to deliver.
    XBoardTest() : optionen(UciOptionen), aus(g), xb(uci, optionen, aus, beenden) {}

    // Runs the lines and returns what the UCI side and the GUI got from them.
    void sende(std::initializer_list<const char*> zeilen) {
        // The lines are passed on without waiting in between, as from a GUI. Only after the last
        // one does the call wait for the queue, so both records are complete when it returns. Text
        // built with c_str() in the argument lives until the call ends, which is long enough.
        for (const char* z : zeilen)
            xb.verarbeite(z);
        xb.warteAufQueue();
    }
    // Clears both records after the handshake, so the tests compare only what their own commands
    // produce. Tests that call it again use it to empty the records between cases.
    void start() {
        sende({"protover 2"});
        uci.leere();
        aus.leere();
    }
    // Gives the last "go" line with its spaces evened out, or "" if no search was started since
    // the record was last cleared. Tests use the empty result to show that nothing was started.
    std::string letzteGo() {
        std::string go;
        for (const std::string& z : uci.zeilen())
            if (z.rfind("go", 0) == 0)
                go = einfach(z);
        return go;
    }

    UciAttrappe_t uci;
    Optionen_t optionen;
    Suchgrenzen_t g;
    SammelXBoard_t aus;
    std::atomic<bool> beenden{false};
    XBoardInterface_t xb;
};

// A legal game walk from the start that repeats no position: `plies` moves
// in coordinate text.
std::vector<std::string> spaziergang(int plies) {
    // The first acceptable move in generation order is taken and there is no going back, so the
    // walk is deterministic: a longer walk begins with all the moves of a shorter one. It can end
    // early in a dead end, so callers check the length.
    Partie_t p;
    Knoteninfo_t k[2];
    int i = 0;
    EXPECT_TRUE(setzePartie(p, k[0], nullptr));
    // The start position counts as seen, so no move may lead back to it.
    std::set<std::uint64_t> gesehen{k[0].schluessel};
    std::vector<std::string> zuege;
    while (int(zuege.size()) < plies) {
        Zug liste[MaxZuege];
        Zug* ende = erzeugeAlleZuege(p.stellung, k[i], liste);
        bool weiter = false;
        for (Zug* z = liste; z < ende && !weiter; ++z) {
            if (!istLegal(p.stellung, k[i], *z))
                continue;
            // The move is tried on a copy, as a rejected candidate must leave the game record
            // untouched.
            Partie_t q = p;
            Knoteninfo_t kn;
            int e = 0;
            // Besides repetitions, this drops moves that end the game or bring about a draw by
            // rule. Any of these would make the interpreter write a result and stop playing in the
            // middle of the walk.
            if (!partieZug(q, *z, k[i], kn) || gesehen.count(kn.schluessel) || partieEnde(q.stellung, kn, e) ||
                remisArt(q, kn.schluessel, true) >= DreifachWiederholt)
                continue;
            char text[8];
            schreibeZug(p.stellung, *z, text);
            zuege.emplace_back(text);
            p = q;
            // The new info goes to the other place and the index flips, so k[i] belongs to the
            // current position at the top of the loop.
            k[1 - i] = kn;
            i ^= 1;
            gesehen.insert(kn.schluessel);
            weiter = true;
        }
        if (!weiter)
            break;
    }
    return zuege;
}

// The settings dialog's options, with their defaults.
const std::vector<std::string> DialogVorgaben = {
    "feature option=\"BookFile -file Brindlex.opn\"", "feature option=\"OwnBook -check 1\"",
    "feature option=\"BitbasePath -path .\"", "feature option=\"BitbaseCache -spin 0 0 100\"",
    "feature option=\"Resign -spin 700 400 2000\""};

TEST_F(XBoardTest, ProtoverWithoutStartupFile) {
    // The start-up file is looked up in the current directory, so the test works in its own folder
    // and goes back to the old one afterwards.
    const std::string alt = std::filesystem::current_path();
    std::filesystem::current_path(testOrdner());
    std::filesystem::remove("Brindlex.ini");
    sende({"protover 2"});
    EXPECT_EQ(uci.zeilen(), std::vector<std::string>{"debug on"});
    const auto z = aus.zeilen();
    // 13 feature lines from "done=0" to "smp=1", the comment about the file, the 5 dialog options
    // and "done=1" make 20.
    ASSERT_EQ(z.size(), 20u);
    EXPECT_EQ(z[0], "feature done=0");
    EXPECT_EQ(z[1], "feature myname=\"Brindlex 2018-12-23\"");
    EXPECT_EQ(z[7], "feature variants=\"normal,fischerandom\"");
    EXPECT_EQ(z[12], "feature smp=1");
    // A comment, never an error line that names "protover".
    EXPECT_EQ(z[13], "# no Brindlex.ini in " + std::filesystem::current_path().string() + ": defaults used");
    EXPECT_EQ(std::vector<std::string>(z.begin() + 14, z.begin() + 19), DialogVorgaben);
    EXPECT_EQ(z[19], "feature done=1");

    // Three of the six lines reach the UCI side; the comment, the empty line and " setoption name
    // x" do not. The temporary stream is closed at the end of the statement, so the text is in the
    // file before "protover" reads it.
    std::ofstream("Brindlex.ini") << "; my settings\nsetoption name Hash value 32\n\n setoption name x\n"
                                  << "setoption name OwnBook value false\nsetoption name BitbaseCache value 16\n";
    uci.leere();
    aus.leere();
    sende({"protover 2"});
    std::filesystem::remove("Brindlex.ini");
    std::filesystem::current_path(alt);
    EXPECT_EQ(uci.zeilen(), (std::vector<std::string>{"debug on", "setoption name Hash value 32",
                                                      "setoption name OwnBook value false",
                                                      "setoption name BitbaseCache value 16"}));
    // With a file there is no comment line, so there is one line fewer and the options move up by
    // one: OwnBook, second in DialogVorgaben, is now at 13 + 1 = 14 and BitbaseCache at 13 + 3 =
    // 16.
    ASSERT_EQ(aus.zeilen().size(), 19u);
    // The dialog shows what the file set.
    EXPECT_EQ(aus.zeilen()[14], "feature option=\"OwnBook -check 0\"");
    EXPECT_EQ(aus.zeilen()[16], "feature option=\"BitbaseCache -spin 16 0 100\"");
    EXPECT_EQ(aus.zeilen().back(), "feature done=1");
}

// Without "protover" 2 (xboard restarting an engine it took for protocol 1,
// or an old GUI) the engine neither quits nor sends features, reads its
// start-up file at the first command and plays.
TEST_F(XBoardTest, CommandsWithoutProtover) {
    const std::string alt = std::filesystem::current_path();
    std::filesystem::current_path(testOrdner());
    std::filesystem::remove("Brindlex.ini");
    for (const char* erste : {"protover 1", "memory 68", "new"}) {
        SCOPED_TRACE(erste);
        // The start-up file is read at the first command, so each of the three needs an
        // interpreter that has seen none yet. The fixture's own xb gets no command here and adds
        // nothing to the shared records.
        XBoardInterface_t x(uci, optionen, aus, beenden);
        uci.leere();
        aus.leere();
        for (const char* z : {erste, "ping 1", "force", "usermove e2e4", "go"})
            x.verarbeite(z);
        x.warteAufQueue();
        EXPECT_FALSE(beenden.load());
        const auto z = aus.zeilen();
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(z[0].rfind("# no Brindlex.ini in ", 0), 0u) << z[0];
        EXPECT_EQ(z[1], "pong 1");
        // Exactly the comment and the pong: a feature line or an error would make it more.
        EXPECT_EQ(z.size(), 2u) << z.back();
        EXPECT_EQ(uci.zeilen().back().rfind("go wtime", 0), 0u);
    }
    std::filesystem::current_path(alt);
}

TEST_F(XBoardTest, SettingsDialogOptions) {
    // The check options turn 0 and 1 into false and true, the others pass their text on unchanged,
    // spaces included. A name outside the dialog is refused even if the engine knows it, as with
    // NoOutput and Hash, and so is a known name without "=".
    start();
    sende({"option BookFile=/b/mein buch.opn", "option OwnBook=0", "option OwnBook=1", "option BitbaseCache=16",
           "option BitbasePath=/bb", "option Resign=900", "option NoOutput=1", "option Hash=5", "option OwnBook"});
    EXPECT_EQ(uci.zeilen(), (std::vector<std::string>{
                                "setoption name BookFile value /b/mein buch.opn", "setoption name OwnBook value false",
                                "setoption name OwnBook value true", "setoption name BitbaseCache value 16",
                                "setoption name BitbasePath value /bb", "setoption name Resign value 900"}));
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"Error (unknown option): NoOutput=1",
                                                      "Error (unknown option): Hash=5",
                                                      "Error (unknown option): OwnBook"}));
}

// The units differ: "level" takes minutes or minutes:seconds and an increment in seconds, "time"
// hundredths and "st" seconds, all turned into milliseconds. So "level 0 2 12" gives 120000 and
// 12000, and "time 6000" gives 60000. A first number of 0 in "level" leaves out movestogo, and a
// later "level" replaces an earlier "st".
TEST_F(XBoardTest, GoLines) {
    struct Fall_t {
        std::vector<const char*> befehle;
        const char* go;
    } const faelle[] = {
        {{"level 40 5 0"}, "go wtime 300000 btime 300000 winc 0 binc 0 movestogo 40"},
        {{"level 0 2 12"}, "go wtime 120000 btime 120000 winc 12000 binc 12000"},
        {{"level 40 0:30 0"}, "go wtime 30000 btime 30000 winc 0 binc 0 movestogo 40"},
        {{"level 40 5 0 20 1 0 0 1 2"}, "go wtime 300000 btime 300000 winc 0 binc 0 movestogo 40"},
        {{"st 5"}, "go movetime 5000"},
        // A depth limit holds together with the time limit, whichever
        // comes first; "level" keeps it, "new" clears it.
        {{"st 5", "sd 7"}, "go depth 7 movetime 5000"},
        {{"sd 7", "st 0.5"}, "go depth 7 movetime 500"},
        {{"level 0 0:02 0", "sd 20", "time 200"}, "go depth 20 wtime 2000 btime 2000 winc 0 binc 0"},
        {{"sd 20", "level 40 0:05 0"}, "go depth 20 wtime 5000 btime 5000 winc 0 binc 0 movestogo 40"},
        {{"sd 20", "new"}, "go wtime 300000 btime 300000 winc 0 binc 0"},
        {{"time 6000"}, "go wtime 60000 btime 60000 winc 0 binc 0"},
        {{"level 0 2 12", "st 1", "level 0 1 0"}, "go wtime 60000 btime 60000 winc 0 binc 0"},
    };
    start();
    for (const Fall_t& f : faelle) {
        // "new" takes back the limits of the row before, and "force" keeps the engine idle until
        // "go".
        sende({"new", "force"});
        for (const char* b : f.befehle)
            sende({b});
        uci.leere();
        sende({"go"});
        EXPECT_EQ(letzteGo(), f.go) << f.befehle[0];
        EXPECT_EQ(uci.zeilen().at(0), "position startpos");
    }
}

TEST_F(XBoardTest, MovesToGoAfter78PliesAndTheFortiethMoveBonus) {
    start();
    sende({"new", "force", "level 40 5 0"});
    // 78 plies are 39 moves by each side, so one move is left of the 40.
    const auto weg = spaziergang(78);
    ASSERT_EQ(weg.size(), 78u);
    for (const std::string& z : weg)
        sende({("usermove " + z).c_str()});
    // The list gives each move six characters, padded with spaces: 78 * 6 = 468.
    EXPECT_EQ(xb.zugliste().size(), 78u * 6);
    sende({"go"});
    EXPECT_NE(letzteGo().find(" movestogo 1"), std::string::npos) << letzteGo();

    // The engine's 40th move completes the period: its base comes back.
    Partie_t p;
    Knoteninfo_t k[2];
    ASSERT_TRUE(setzePartie(p, k[0], nullptr));
    int i = 0;
    // The game is replayed here because zugDerEngine() needs the position the move belongs to; a
    // move from another position is dropped.
    for (const std::string& z : weg) {
        ASSERT_TRUE(partieZug(p, zugAus(p.stellung, z.c_str()), k[i], k[1 - i]));
        i ^= 1;
    }
    // The longer walk starts with the same 78 moves, so fort[78] is the engine's 40th move and
    // fort[79] the reply to it.
    const auto fort = spaziergang(80);
    ASSERT_EQ(fort.size(), 80u);
    xb.zugDerEngine(p.stellung, zugAus(p.stellung, fort[78].c_str()), 0);
    xb.warteAufQueue();
    EXPECT_EQ(aus.zeilen().back(), "move " + fort[78]);
    uci.leere();
    sende({("usermove " + fort[79]).c_str()});
    long wtime = 0;
    ASSERT_EQ(std::sscanf(letzteGo().c_str(), "go wtime %ld", &wtime), 1) << letzteGo();
    // The 300000 still on the clock plus a fresh 300000 make 600000. The margin of ten seconds
    // allows for the time the engine's move took on the real clock.
    EXPECT_GT(wtime, 590000);
    EXPECT_NE(letzteGo().find(" movestogo 40"), std::string::npos) << letzteGo();
}

TEST_F(XBoardTest, BadInputGivesErrorLines) {
    start();
    // Each line gives exactly one message, in order. "level 40 5" lacks its third number, and the
    // double space before g1f3q is skipped in the message.
    sende({"level 40 5", "foo bar", "usermove z9z9", "usermove e2e5", "usermove", "setboard nonsense",
           "usermove e2e4e", "usermove  g1f3q", "variant capablanca"});
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{
                                "Error (bad parameters): level 40 5", "Error (unknown command): foo bar",
                                "Illegal move: z9z9", "Illegal move: e2e5", "Illegal move:",
                                "tellusererror Illegal position", "Illegal move: e2e4e", "Illegal move: g1f3q",
                                "Error (unsupported variant): capablanca"}));
    EXPECT_EQ(xb.zugliste(), "");
    sende({"force", "usermove e2e4", "usermove e7e5"});
    EXPECT_EQ(xb.zugliste(), "e2e4  e7e5  ");
    uci.leere();
    sende({"go"});
    EXPECT_EQ(uci.zeilen().at(0), "position startpos moves e2e4  e7e5  ");
    const std::string lang(10000, 'q');
    // The numbers here are too large, negative or not numbers at all. What is answered is left
    // open; the check is that the game record survives with its two moves.
    sende({lang.c_str(), ("usermove " + lang).c_str(), "level 99999999999 99999999999:99 1e300", "time -5",
           "st nan", "sd 99999999999999999999", "memory -3", "cores 99999999999"});
    EXPECT_EQ(xb.zugliste(), "e2e4  e7e5  ");
}

TEST_F(XBoardTest, MemoryCoresName) {
    start();
    // The hash table gets less than the memory offered, 60 of 64, and at least 1 when only 3 is
    // offered. "cores 0" is raised to 1, and the opponent's name keeps its space.
    sende({"memory 64", "memory 3", "cores 0", "cores 3", "name Fairy Max"});
    EXPECT_EQ(uci.zeilen(), (std::vector<std::string>{
                                "setoption name Hash value 60", "setoption name Hash value 1",
                                "setoption name NumberOfProcessors value 1", "setoption name NumberOfProcessors value 3",
                                "setoption name Opponent value Fairy Max"}));
}

// Every ping gets its pong, in order: those that come while the engine
// thinks right after its move.
TEST_F(XBoardTest, PingDuringThinkingAnsweredAfterTheMove) {
    start();
    sende({"new", "ping 3", "go"});
    std::vector<std::string> erwartet{"pong 3", "move e2e4"};
    for (int i = 0; i < 300; ++i) {
        const std::string ping = "ping " + std::to_string(1000 + i);
        xb.verarbeite(ping.c_str());
        erwartet.push_back("pong " + std::to_string(1000 + i));
    }
    xb.warteAufQueue();
    // The queue is empty, yet only the ping sent before "go" was answered: the others are held
    // back until the move is out.
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"pong 3"});
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    xb.zugDerEngine(p.stellung, zugAus(p.stellung, "e2e4"), 0);
    xb.warteAufQueue();
    EXPECT_EQ(aus.zeilen(), erwartet);
    EXPECT_EQ(xb.zugliste(), "e2e4  ");
}

// "go" in a position without a legal move writes the result at once,
// starts no search and leaves the thinking state: pings are answered.
TEST_F(XBoardTest, GoWithoutLegalMoveWritesTheResult) {
    struct Fall_t {
        const char* fen;
        const char* ergebnis;
    } const faelle[] = {
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
        {"8/8/8/8/8/1k6/2q5/K7 w - - 0 1", "1/2-1/2 {Stalemate}"},
        {"kQ6/2K5/8/8/8/8/8/8 b - - 0 1", "1-0 {White mates}"},
        {"8/8/8/8/8/8/2k5/Kq6 w - - 0 1", "0-1 {Black mates}"},
    };
    start();
    for (const Fall_t& f : faelle) {
        sende({"new", "force", (std::string("setboard ") + f.fen).c_str()});
        uci.leere();
        aus.leere();
        // The ping checks the state after "go": were the engine still thinking, its pong would be
        // held back and missing from the lines.
        sende({"go", "ping 5"});
        EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{f.ergebnis, "pong 5"})) << f.fen;
        EXPECT_EQ(letzteGo(), "") << f.fen;
    }
}

// A refused position changes nothing: no stop, the same game and moves.
TEST_F(XBoardTest, SetboardRefusesPositionsTheEngineCannotPlay) {
    const char* const faelle[] = {
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",  // pawn on the first rank
        "4k2p/8/8/8/8/8/8/4K3 w - - 0 1",  // pawn on the last rank
        "4k3/8/8/8/8/8/4K3 w - - 0 1",     // seven ranks
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",   // a rank of nine squares
        "4k3/8/8/8/8/8/8/8 w - - 0 1",     // no white king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",  // two white kings
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", // the side not to move in check
        "",
    };
    start();
    // One move is played first, so a setboard that resets the game before refusing the position
    // would show in the list.
    sende({"new", "force", "usermove e2e4"});
    for (const char* fen : faelle) {
        uci.leere();
        aus.leere();
        sende({(std::string("setboard ") + fen).c_str()});
        EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"tellusererror Illegal position"}) << fen;
        EXPECT_TRUE(uci.zeilen().empty()) << fen;
        EXPECT_EQ(xb.zugliste(), "e2e4  ") << fen;
    }
    sende({"go"});
    EXPECT_EQ(uci.zeilen().at(0), "position startpos moves e2e4  ");
}

// In analysis mode the GUI owns the game: a repetition, a mate or a draw
// rule reached there claims nothing, and the analysis goes on.
TEST_F(XBoardTest, NoResultClaimsInAnalysis) {
    start();
    sende({"new", "force", "analyze"});
    // These eight knight moves bring the start position back for the third time, which in play
    // gives a draw by repetition.
    for (const char* z : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"})
        sende({(std::string("usermove ") + z).c_str()});
    // The rook move mates, and even there the last search command has to be "go infinite" with the
    // analysis display on.
    sende({"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "usermove a1a8"});
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{});
    EXPECT_EQ(letzteGo(), "go infinite");
    EXPECT_TRUE(aus.analyseAnzeige.load());
}

// A search that ends as a new game starts must not move in the new game.
TEST_F(XBoardTest, StaleBestMoveIsDropped) {
    start();
    sende({"new", "force", "usermove e2e4", "go"});
    Partie_t p;
    Knoteninfo_t k[2];
    ASSERT_TRUE(setzePartie(p, k[0], nullptr));
    ASSERT_TRUE(partieZug(p, zugAus(p.stellung, "e2e4"), k[0], k[1]));
    const Stellung_t alt = p.stellung;
    // The new game is thinking as well, so the late move cannot be refused for lack of a search:
    // it has to be recognised by its position, which is not the one on the board.
    sende({"new", "ping 9", "go"});
    xb.zugDerEngine(alt, zugAus(alt, "e7e5"), 0);
    xb.warteAufQueue();
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"pong 9"});
    EXPECT_EQ(xb.zugliste(), "");
    // After "force" nothing is thinking: no move either.
    sende({"force"});
    // This time the position does match the board, so only the idle state after "force" can keep
    // the move out.
    Partie_t s;
    ASSERT_TRUE(setzePartie(s, k[0], nullptr));
    xb.zugDerEngine(s.stellung, zugAus(s.stellung, "d2d4"), 0);
    EXPECT_EQ(xb.zugliste(), "");
}

TEST_F(XBoardTest, UndoAndRemove) {
    start();
    sende({"new", "usermove e2e4"});
    sende({"undo"});  // not in force mode: the list stays
    EXPECT_EQ(xb.zugliste(), "e2e4  ");
    sende({"new", "force", "undo"});
    EXPECT_EQ(xb.zugliste(), "");
    // "undo" takes back one half-move and "remove" below takes back two, so three half-moves leave
    // two or one.
    sende({"usermove e2e4", "usermove e7e5", "usermove g1f3", "undo"});
    EXPECT_EQ(xb.zugliste(), "e2e4  e7e5  ");
    sende({"remove"});
    EXPECT_EQ(xb.zugliste(), "");
    sende({"usermove e2e4", "usermove e7e5", "usermove g1f3", "remove"});
    EXPECT_EQ(xb.zugliste(), "e2e4  ");
    // The record follows the list: the next move must be Black's.
    sende({"usermove e7e5", "usermove g1f3"});
    // Black's e7e5 is accepted only if the board went back together with the list.
    EXPECT_EQ(xb.zugliste(), "e2e4  e7e5  g1f3  ");
}

// The engine plays Black after 1.e4; its last four scores decide.
class SpielendeTest : public XBoardTest {
protected:
    // Plays one engine move with a given history of scores. The order matters: "go" makes the
    // engine think so that its move will be accepted, the draw offer arrives during that search,
    // and the older scores must be in place before zugDerEngine() decides. Each call starts with
    // empty records and a new game.
    void spieleMitScores(std::initializer_list<int> aeltere, int neu, bool remisAngebot = false) {
        start();
        sende({"new", "force", "usermove e2e4", "go"});
        if (remisAngebot)
            sende({"draw"});
        const std::vector<int> a(aeltere);
        xb.setzeScores(a.data(), int(a.size()));
        Partie_t p;
        Knoteninfo_t k[2];
        ASSERT_TRUE(setzePartie(p, k[0], nullptr));
        ASSERT_TRUE(partieZug(p, zugAus(p.stellung, "e2e4"), k[0], k[1]));
        // No moves are given, only the score: it becomes letzterScore() and so the newest of the
        // four.
        aus.hauptvariante(p.stellung, nullptr, 0, neu, 0, 0, 0, 0, 0, 0, 0, 0, true);
        xb.zugDerEngine(p.stellung, zugAus(p.stellung, "e7e5"), 0);
        xb.warteAufQueue();
    }
};

TEST_F(SpielendeTest, Resign) {
    // -8000 is below all three older scores and the engine resigns. -6000 is above them all, and
    // so is -7000, by only 100 over the best, so both play on.
    spieleMitScores({-7500, -7200, -7100}, -8000);
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"move e7e5", "resign"}));
    spieleMitScores({-7500, -7200, -7100}, -6000);
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"move e7e5"});
    spieleMitScores({-7500, -7200, -7100}, -7000);  // rising: holds on
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"move e7e5"});
}

// "nopost" hides the thinking, not the scores behind the decisions.
TEST_F(SpielendeTest, ResignAndDrawUnderNopost) {
    sende({"nopost"});
    spieleMitScores({-7500, -7200, -7100}, -8000);
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"move e7e5", "resign"}));
    spieleMitScores({1, -50, -3000}, 0, true);
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"offer draw", "move e7e5"}));
}

TEST_F(SpielendeTest, DrawOfferAfterTheOpponentsOffer) {
    // A last score of 1 counts as 0 for the GUI and 2 already as 1, so the line between accepting
    // and playing on lies between them. The offer has to be written before the move.
    spieleMitScores({1, -50, -3000}, 0, true);
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"offer draw", "move e7e5"}));
    spieleMitScores({2, -50, -3000}, 0, true);  // 2: the engine still sees a gain
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"move e7e5"});
    // With too few scores the offer stays pending.
    spieleMitScores({1}, 0, true);
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"move e7e5"});
    // Without an offer the engine offers only after more than 20 moves.
    spieleMitScores({1, -50, -3000}, 0);
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"move e7e5"});
}

TEST_F(XBoardTest, MateEndsTheGameWithoutPonderSearch) {
    start();
    sende({"hard", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go"});
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
    // Cleared after "go", so any UCI line below would be a ponder search, which "hard" would
    // otherwise start after the engine's move.
    uci.leere();
    xb.zugDerEngine(p.stellung, zugAus(p.stellung, "a1a8"), 0);
    xb.warteAufQueue();
    EXPECT_EQ(aus.zeilen(), (std::vector<std::string>{"move a1a8", "1-0 {White mates}"}));
    EXPECT_TRUE(uci.zeilen().empty());
    aus.leere();
    // Setting up a stalemate says nothing by itself; the result comes with "go", or, further
    // below, with the move that brings it about.
    sende({"setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"});
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{});
    sende({"go"});
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"1/2-1/2 {Stalemate}"});
    aus.leere();
    sende({"setboard 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "force", "usermove f1f7"});
    EXPECT_EQ(aus.zeilen(), std::vector<std::string>{"1/2-1/2 {Stalemate}"});
}

// The draw rules end the game with their result line after the move that
// brings them about, the opponent's (usermove in force mode) or the
// engine's; mate on the hundredth half-move is still mate, and a pawn move
// or unlike bishops end nothing.
struct SpielendeFall_t {
    const char* name;
    const char* fen;                  // nullptr: the start position
    std::vector<const char*> vorher;  // moves in force mode before the last
    const char* letzter;
    bool engine;                      // the last move is the engine's
    const char* ergebnis;             // nullptr: no result line
};

// The clock cases count up to 100: 98 in the position, 99 after a1a2, which must not yet claim
// anything, and 100 after e6d6. Bishops on f8 and c1 share a colour, e8 and c1 do not. In the
// capture case the rook on h1 stays, so neither the clock nor the material ends the game.
const SpielendeFall_t SpielendeFaelle[] = {
    {"repetition, opponent", nullptr, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, "f6g8", false,
     "1/2-1/2 {Draw by repetition}"},
    {"repetition, engine", nullptr, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, "f6g8", true,
     "1/2-1/2 {Draw by repetition}"},
    {"bare kings, opponent", "8/8/4k3/8/8/4K3/3r4/8 w - - 0 1", {}, "e3d2", false, "1/2-1/2 {Insufficient material}"},
    {"bare kings, engine", "8/8/4k3/8/8/4K3/3r4/8 w - - 0 1", {}, "e3d2", true, "1/2-1/2 {Insufficient material}"},
    {"knight left, engine", "8/8/4k3/8/8/4K3/3r4/1N6 w - - 0 1", {}, "e3d2", true, "1/2-1/2 {Insufficient material}"},
    {"bishops on one colour", "5b2/8/4k3/8/8/4K3/3r4/2B5 w - - 0 1", {}, "e3d2", false,
     "1/2-1/2 {Insufficient material}"},
    {"bishops on both colours", "4b3/8/4k3/8/8/4K3/3r4/2B5 w - - 0 1", {}, "e3d2", false, nullptr},
    {"fifty moves, opponent", "8/8/4k3/8/8/4K3/8/R7 w - - 98 80", {"a1a2"}, "e6d6", false,
     "1/2-1/2 {Draw by 50 move rule}"},
    {"fifty moves, engine", "8/8/4k3/8/8/4K3/8/R7 w - - 99 80", {}, "a1a2", true, "1/2-1/2 {Draw by 50 move rule}"},
    {"fifty moves, pawn move", "8/8/4k3/8/8/4K3/P7/7R w - - 99 80", {}, "a2a3", false, nullptr},
    {"fifty moves, capture", "8/8/4k3/8/8/4K3/3r4/7R w - - 99 80", {}, "e3d2", true, nullptr},
    {"mate on the hundredth half-move", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", {}, "a1a8", false,
     "1-0 {White mates}"},
};

TEST_F(XBoardTest, DrawRulesEndTheGame) {
    for (const SpielendeFall_t& f : SpielendeFaelle) {
        SCOPED_TRACE(f.name);
        start();
        sende({"new", "force"});
        // This record runs beside the interpreter's game because zugAus() and zugDerEngine() need
        // the position before the last move.
        Partie_t p;
        Knoteninfo_t k[2];
        int i = 0;
        ASSERT_TRUE(setzePartie(p, k[0], f.fen));
        if (f.fen)
            xb.verarbeite((std::string("setboard ") + f.fen).c_str());
        for (const char* zug : f.vorher) {
            xb.verarbeite((std::string("usermove ") + zug).c_str());
            ASSERT_TRUE(partieZug(p, zugAus(p.stellung, zug), k[i], k[1 - i])) << zug;
            i ^= 1;
        }
        xb.warteAufQueue();
        // The moves before the last must leave the game open, so a claim that comes one move early
        // is caught here.
        EXPECT_EQ(aus.zeilen(), std::vector<std::string>{}) << "a result before the last move";
        std::vector<std::string> erwartet;
        if (f.engine) {
            // Without "go" nothing is thinking and the engine's move would be dropped. The record
            // is cleared so that only the move and its result remain.
            sende({"go"});
            aus.leere();
            xb.zugDerEngine(p.stellung, zugAus(p.stellung, f.letzter), 0);
            xb.warteAufQueue();
            erwartet.push_back(std::string("move ") + f.letzter);
        } else {
            sende({(std::string("usermove ") + f.letzter).c_str()});
        }
        if (f.ergebnis)
            erwartet.emplace_back(f.ergebnis);
        EXPECT_EQ(aus.zeilen(), erwartet);
        // A case without a result may leave the engine in play; this makes it idle before the next
        // one.
        sende({"force"});
    }
}

TEST_F(XBoardTest, PonderHitAndPonderMiss) {
    start();
    sende({"new", "hard", "force", "usermove e2e4", "go"});
    Partie_t p;
    Knoteninfo_t k[2];
    ASSERT_TRUE(setzePartie(p, k[0], nullptr));
    ASSERT_TRUE(partieZug(p, zugAus(p.stellung, "e2e4"), k[0], k[1]));
    Stellung_t nach = p.stellung;
    Ruecknahme_t r;
    Knoteninfo_t k3;
    const Zug e5 = zugAus(p.stellung, "e7e5");
    // The expected reply g1f3 exists only after e7e5, so the position is moved on to look it up.
    ASSERT_TRUE(macheZug(nach, k[1], k3, e5, r));
    uci.leere();
    xb.zugDerEngine(p.stellung, e5, zugAus(nach, "g1f3"));
    xb.warteAufQueue();
    // The second line is compared with itself, so this checks the first line and that there are
    // exactly two. The position already contains the expected g1f3; the check for " ponder"
    // follows.
    EXPECT_EQ(uci.zeilen(), (std::vector<std::string>{"position startpos moves e2e4  e7e5  g1f3  ",
                                                      uci.zeilen().at(1)}));
    EXPECT_NE(uci.zeilen().at(1).find(" ponder"), std::string::npos);
    uci.leere();
    sende({"usermove g1f3"});
    // A hit sends this one line and neither a new position nor a new "go": the running search
    // simply goes on.
    EXPECT_EQ(uci.zeilen(), std::vector<std::string>{"ponderhit"});
    // The ponder hit turned it into the engine's own search: it may move.
    Stellung_t nachF3 = nach;
    Knoteninfo_t k4;
    ASSERT_TRUE(macheZug(nachF3, k3, k4, zugAus(nach, "g1f3"), r));
    xb.zugDerEngine(nachF3, zugAus(nachF3, "b8c6"), 0);
    // The list is read without waiting for the queue, as zugDerEngine() enters the move before it
    // returns.
    EXPECT_EQ(xb.zugliste(), "e2e4  e7e5  g1f3  b8c6  ");

    // A miss stops the ponder search before the new one.
    sende({"new", "force", "usermove e2e4", "go"});
    xb.zugDerEngine(p.stellung, e5, zugAus(nach, "g1f3"));
    xb.warteAufQueue();
    uci.leere();
    sende({"usermove d2d4"});
    const auto z = uci.zeilen();
    ASSERT_GE(z.size(), 5u);
    // The stop is wrapped in the mute switch, so nothing the ended ponder search still writes
    // reaches the GUI. The new position then holds d2d4 in place of the guessed g1f3.
    EXPECT_EQ(z[0], "setoption name NoOutput value true");
    EXPECT_EQ(z[1], "stop");
    EXPECT_EQ(z[2], "setoption name NoOutput value false");
    EXPECT_EQ(z[3], "position startpos moves e2e4  e7e5  d2d4  ");
    EXPECT_EQ(z[4].rfind("go wtime", 0), 0u);
    EXPECT_EQ(z[4].find("ponder"), std::string::npos);
}

// "go" during analysis leaves it and stops the infinite search first.
TEST_F(XBoardTest, GoDuringAnalysis) {
    start();
    sende({"new", "force", "analyze"});
    EXPECT_EQ(letzteGo(), "go infinite");
    uci.leere();
    sende({"go"});
    const auto z = uci.zeilen();
    ASSERT_GE(z.size(), 5u);
    EXPECT_EQ(z[1], "stop");
    EXPECT_EQ(letzteGo().rfind("go wtime", 0), 0u);
    EXPECT_FALSE(aus.analyseAnzeige.load());
}

TEST_F(XBoardTest, QuitWithQuestionMarkPending) {
    start();
    sende({"new", "go", "?"});
    xb.verarbeite("quit");
    EXPECT_TRUE(beenden.load());
    // Read without waiting for the queue: when the call returns, "quit" must have reached the UCI
    // side and be the last line there.
    EXPECT_EQ(uci.zeilen().back(), "quit");
}

}  // namespace
