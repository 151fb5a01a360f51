// The option set: "setoption" parsing against the table, accessors and the
// option list of the handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "frontend/uci_interface.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/sucher.h"

namespace {

// Each row is one input line, run on a fresh option set, with the state expected afterwards.
// Rejected rows expect the untouched default, such as 3 for Hash, so a line that fails must not
// change anything.
struct SetzeFall_t {
    const char* zeile;
    // Expected result of setze(). True does not mean the value was taken as written: "Hash value
    // 0" is accepted and ends at the minimum 1.
    bool erfolg;
    // Need not be the option the line names. "MultiPV_Score value 50" is checked twice, once for
    // its own 50 and once for MultiPV still being 1, which would catch a match on a mere name
    // prefix.
    int index;        // option to check afterwards
    // Text options have a number too, read from the front of the text: "12 books.opn" gives 12 and
    // "/tmp/bb" gives 0. Checks and buttons count as 0 or 1.
    std::int64_t wert;
    // The stored text, not the typed one: 99999 for Hash reads back as "32000", and blanks and
    // tabs after "/tmp/bb" are gone while blanks inside a text stay.
    const char* text;
};

// clang-format off
const SetzeFall_t SetzeFaelle[] = {
    {"setoption name Hash value 64",                 true,  OptHash, 64, "64"},
    {"setoption name Hash value 0",                  true,  OptHash, 1, "1"},
    {"setoption name Hash value 99999",              true,  OptHash, 32000, "32000"},
    {"setoption name Hash value abc",                true,  OptHash, 1, "1"},
    {"setoption name Hash value -7",                 true,  OptHash, 1, "1"},
    {"setoption name Hash value 99999999999999999999999", true, OptHash, 32000, "32000"},
    {"setoption name Hash value -99999999999999999999999", true, OptHash, 1, "1"},
    {"setoption   name   Hash   value   17  ",       true,  OptHash, 17, "17"},
    {"setoption name Hash",                          false, OptHash, 3, "3"},
    {"setoption name Hash valu 5",                   false, OptHash, 3, "3"},
    {"setoption name Hashes value 5",                false, OptHash, 3, "3"},
    {"setoption name hash value 5",                  false, OptHash, 3, "3"},
    {"setoption Hash value 5",                       false, OptHash, 3, "3"},
    {"setoption name",                               false, OptHash, 3, "3"},
    {"setoption ",                                   false, OptHash, 3, "3"},
    {"setoptionname Hash value 5",                   false, OptHash, 3, "3"},
    {"setoption name MultiPV_Score value 50",        true,  OptMultiPVScore, 50, "50"},
    {"setoption name MultiPV_Score value 50",        true,  OptMultiPV, 1, "1"},
    {"setoption name MultiPV value 50",              true,  OptMultiPV, 10, "10"},
    {"setoption name Clear Hash",                    true,  OptClearHash, 1, "true"},
    {"setoption name Clear Hash value nonsense",     true,  OptClearHash, 1, "true"},
    {"setoption name OwnBook value false",           true,  OptOwnBook, 0, "false"},
    {"setoption name OwnBook value TRUE",            false, OptOwnBook, 1, "true"},
    {"setoption name OwnBook value falsehood",       true,  OptOwnBook, 0, "false"},
    {"setoption name BitbasePath value /tmp/bb   \t ", true, OptBitbasePath, 0, "/tmp/bb"},
    {"setoption name BookFile value 12 books.opn",   true,  OptBookFile, 12, "12 books.opn"},
    {"setoption name UCI_Opponent value GM 2800 computer Foo Bar", true, OptUciOpponent, 0, "GM 2800 computer Foo Bar"},
    {"setoption name Resign value 100",              true,  OptResign, 400, "400"},
    {"setoption name NumberOfProcessors value 33",   true,  OptNumberOfProcessors, 32, "32"},
    {"setoption name Threads value 2",               true,  OptNumberOfProcessors, 2, "2"},
    {"setoption name Threads value 0",               true,  OptNumberOfProcessors, 1, "1"},
    {"setoption name Threads value 40",              true,  OptNumberOfProcessors, 32, "32"},
    {"setoption name threads value 2",               false, OptNumberOfProcessors, 1, "1"},
    {"setoption name Threadsafe value 2",            false, OptNumberOfProcessors, 1, "1"},
    {"setoption name kibitz value true",             true,  OptKibitz, 1, "true"},
};
// clang-format on

// Collects the lines written through the output.
struct SammelAusgabe_t : TestAusgabe_t {
    // Builds a std::string from the pointer, so the collected lines do not depend on the caller's
    // buffer.
    void schreibeZeile(const char* text) override { zeilen.emplace_back(text); }
    std::vector<std::string> zeilen;
};

}  // namespace

TEST(Optionen, Vorgaben) {
    Optionen_t o(UciOptionen);
    // More than the 12 lines the handshake test expects: options such as Resign can be set
    // although they are not announced.
    EXPECT_EQ(o.anzahl(), 16);
    EXPECT_EQ(o.zahl(OptHash), 3);
    EXPECT_TRUE(o.an(OptPonder));
    EXPECT_TRUE(o.an(OptOwnBook));
    EXPECT_FALSE(o.an(OptUciChess960));
    EXPECT_STREQ(o.text(OptBookFile), "Brindlex.opn");
    EXPECT_STREQ(o.text(OptTimeLogfile), "/dev/null");
    EXPECT_EQ(o.zahl(OptResign), 700);
    // "Brindlex.opn" does not start with a number, so its numeric reading is 0.
    EXPECT_EQ(o.zahl(OptBookFile), 0);
    EXPECT_FALSE(o.nimmKnopf(OptClearHash));
    EXPECT_EQ(Optionen_t(KeineOptionen).anzahl(), 0);
}

TEST(Optionen, Setzen) {
    for (const SetzeFall_t& f : SetzeFaelle) {
        // Must be created per row; with a shared set the rejected rows would see values left by
        // earlier ones instead of the defaults.
        Optionen_t o(UciOptionen);
        EXPECT_EQ(o.setze(f.zeile), f.erfolg) << f.zeile;
        EXPECT_EQ(o.zahl(f.index), f.wert) << f.zeile;
        EXPECT_STREQ(o.text(f.index), f.text) << f.zeile;
    }
}

TEST(Optionen, LangerTextWirdAbgeschnitten) {
    Optionen_t o(UciOptionen);
    // Has to be longer than OptionTextMax, otherwise nothing is cut and the comparison below
    // fails.
    const std::string lang(5000, 'x');
    // An overlong text still counts as success; it is shortened, not refused.
    ASSERT_TRUE(o.setze(("setoption name BookFile value " + lang).c_str()));
    EXPECT_EQ(std::string(o.text(OptBookFile)), std::string(OptionTextMax, 'x'));
}

TEST(Optionen, KnopfWirdVerbraucht) {
    Optionen_t o(UciOptionen);
    ASSERT_TRUE(o.setze("setoption name Clear Hash"));
    // Reading a pressed button also releases it, so one "Clear Hash" is reported once and the
    // second query gives false.
    EXPECT_TRUE(o.nimmKnopf(OptClearHash));
    EXPECT_STREQ(o.text(OptClearHash), "false");
    EXPECT_FALSE(o.nimmKnopf(OptClearHash));
    // Pressed again because the first press is used up; the query by name consumes the press in
    // the same way as the one by index.
    ASSERT_TRUE(o.setze("setoption name Clear Hash"));
    EXPECT_TRUE(o.nimmKnopfNachName("Clear Hash"));
    EXPECT_FALSE(o.nimmKnopfNachName("Clear Hash"));
}

TEST(Optionen, NachName) {
    Optionen_t o(UciOptionen);
    EXPECT_EQ(o.index("Resign"), OptResign);
    EXPECT_EQ(o.index("resign"), -1);
    EXPECT_EQ(o.zahlNachName("Resign", 200000), 700);
    // The second argument is returned only when the table lacks the name: 700 above, 200000 here.
    EXPECT_EQ(Optionen_t(KeineOptionen).zahlNachName("Resign", 200000), 200000);
    EXPECT_TRUE(o.anNachName("OwnBook"));
    EXPECT_TRUE(o.anNachName("Nothing", true));
    EXPECT_STREQ(o.textNachName("BitbasePath"), ".");
    EXPECT_STREQ(o.textNachName("Nothing", "x"), "x");
}

TEST(Optionen, Setter) {
    Optionen_t o(UciOptionen);
    // The setter keeps the range as a "setoption" line does: 11 becomes 10, in the number and in
    // the text.
    o.setzeZahl(OptMultiPV, 11);
    EXPECT_EQ(o.zahl(OptMultiPV), 10);
    EXPECT_STREQ(o.text(OptMultiPV), "10");
    o.setzeCheck(OptPonder, false);
    EXPECT_FALSE(o.an(OptPonder));
    EXPECT_STREQ(o.text(OptPonder), "false");
    // Setting a text also renews the number, which stops at the first character that is not a
    // digit: "-42abc" gives -42.
    o.setzeText(OptBitbasePath, "-42abc");
    EXPECT_EQ(o.zahl(OptBitbasePath), -42);
}

TEST(Optionen, ListeDerHandshake) {
    SammelAusgabe_t a;
    schreibeOptionsliste(a, UciOptionen);
    const std::vector<std::string> erwartet = {
        "option name Hash type spin default 3 min 1 max 32000",
        "option name Ponder type check default true",
        "option name OwnBook type check default true",
        "option name Clear Hash type button",
        "option name MultiPV type spin default 1 min 1 max 10",
        "option name MultiPV_Score type spin default 0 min 0 max 1000",
        "option name UCI_Chess960 type check default false",
        "option name BookFile type string default Brindlex.opn",
        "option name UCI_Opponent type string default none none human none",
        "option name NumberOfProcessors type spin default 1 min 1 max 32",
        "option name Threads type spin default 1 min 1 max 32",
        "option name TimeLogfile type string default /dev/null",
    };
    // Compares count and order as well as wording, so a newly announced or moved option needs its
    // line changed above.
    EXPECT_EQ(a.zeilen, erwartet);

    SammelAusgabe_t leer;
    schreibeOptionsliste(leer, KeineOptionen);
    EXPECT_TRUE(leer.zeilen.empty());
}

TEST(Optionen, GanzzahlLesen) {
    const char* ende = nullptr;
    EXPECT_EQ(liesGanzzahl("  -12x", &ende), -12);
    EXPECT_STREQ(ende, "x");
    EXPECT_EQ(liesGanzzahl("+7"), 7);
    EXPECT_EQ(liesGanzzahl("9223372036854775807"), INT64_MAX);
    // One above the largest value: the result stays at the limit and does not wrap to a negative
    // number.
    EXPECT_EQ(liesGanzzahl("9223372036854775808"), INT64_MAX);
    EXPECT_EQ(liesGanzzahl("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(liesGanzzahl("-99999999999999999999"), INT64_MIN);
    // Kept in a variable because the last check compares addresses, not contents: without a digit
    // right after the sign, the end pointer returns to the very start, before the blank.
    const char* text = " - 5";
    EXPECT_EQ(liesGanzzahl(text, &ende), 0);
    EXPECT_EQ(ende, text);
}

namespace {

// Notes the thread count the searcher reads when a search starts.
class ThreadZaehler_t : public Sucher_t {
public:
    // Started in this constructor's body, when gelesen exists and a virtual call already reaches
    // this class's denke().
    ThreadZaehler_t() { starteThread(); }
    // The thread has to end here; in the base destructor gelesen and this denke() would already be
    // gone.
    ~ThreadZaehler_t() override { beendeThread(); }
    void denke() override { gelesen.store(optionen_->zahl(OptNumberOfProcessors)); }
    // Atomic because the search writes it while the test reads it from its own thread.
    std::atomic<std::int64_t> gelesen{0};
};

}  // namespace

// "Threads" is a second name of "NumberOfProcessors": a search after it runs
// with that many threads; a table without the option does not take it.
TEST(Optionen, ThreadsSetztDieAnzahlDerSucher) {
    TestAusgabe_t ausgabe;
    Suchgrenzen_t grenzen;
    std::atomic<bool> beenden{false};
    ThreadZaehler_t sucher;
    UciInterface_t uci(sucher, UciOptionen, grenzen, ausgabe, beenden);
    const std::pair<const char*, std::int64_t> faelle[] = {
        {"setoption name Threads value 2", 2},
        {"setoption name NumberOfProcessors value 3", 3},
        {"setoption name Threads value 99", 32},
    };
    // All cases share one interface, and each expects a different count, so a value left from the
    // previous search would show.
    for (const auto& [zeile, erwartet] : faelle) {
        uci.verarbeite(zeile);
        uci.verarbeite("position startpos");
        uci.verarbeite("go depth 1");
        // Without this wait the check could read the count before the search has stored it.
        sucher.warteBisFertig();
        EXPECT_EQ(sucher.gelesen.load(), erwartet) << zeile;
    }

    Optionen_t ohne(KeineOptionen);
    EXPECT_FALSE(ohne.setze("setoption name Threads value 2"));
}
