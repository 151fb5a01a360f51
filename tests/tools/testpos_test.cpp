// The test-position generator: configuration, the results and repeat file
// formats, known positions across runs, resuming, the quiescence bounds and
// the merge. Runs search a few thousand nodes per position in place of
// millions; everything else is the command-line mode's.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "board/partie.h"
#include "board/zufall.h"
#include "search/suche.h"
#include "tests/engine_prozess.h"
#include "tests/tools/tools_hilfe.h"
#include "tools/testpos.h"

namespace {

constexpr std::int64_t KleineSuche = 10000;  // own time in node-count mode: about 2000 nodes

// The "Partie" lines of a run that does not look at them.
struct Protokoll_t {
    // The struct owns the stream, so a copy would close it twice. Passing Protokoll_t().datei
    // straight into a testposLauf call works because the temporary lives until the end of that
    // full expression. Settings kept for several calls need a named object, as in
    // FortsetzungVerliertNichts.
    std::FILE* datei = testDatei();
    ~Protokoll_t() { std::fclose(datei); }
};

// The settings only borrow the stream: the caller keeps it open through the last run that uses
// them and closes it afterwards. Fields not set here keep their defaults, and single tests then
// change ruhewert or partienGrenze.
TestposEinstellung_t kleinerLauf(std::FILE* protokoll) {
    TestposEinstellung_t e;
    e.suchZeit = KleineSuche;
    e.protokoll = protokoll;
    return e;
}

// The number is the zero-based index of the last game done, so -1 starts with the first game and 4
// makes the sixth game the next one. The paths lie in the test's own folder under fixed names,
// which the tests use again to read the files back.
std::string konfiguration(const Kratzer_t& k, long nummer, const char* threads) {
    std::string text = k.pfad("ergebnisse.txt") + "\n" + std::to_string(nummer) + "\n" + k.pfad("partien.pgn") +
                       "\n" + k.pfad("wiederholt.txt") + "\n";
    // Null leaves the fifth line out altogether, which the reader takes as 32 workers.
    if (threads)
        text += std::string(threads) + "\n";
    return text;
}

// The first four fields come from the text of the line. The key and the side to move are worked
// out by setting up its FEN, so a test can match the line with repeat keys and judge the sign of
// its result.
struct Ergebniszeile_t {
    long ruhe, wert;
    int ergebnis;
    std::string fen;
    std::uint64_t schluessel;
    int amZug;
};

// Parses a results line and checks it byte for byte against its own fields
// written again.
Ergebniszeile_t pruefeErgebniszeile(const std::string& zeile) {
    // The checks below do not leave the function, since a fatal assertion needs a void return
    // type. Zeroed fields keep the values defined when the parse fails part way.
    Ergebniszeile_t e{};
    char fen[200] = {};
    // The width 199 leaves room for the terminating zero in fen[200]. The blank before it skips
    // the separator, and the set up to the newline takes the FEN with its inner blanks.
    EXPECT_EQ(std::sscanf(zeile.c_str(), "%ld%ld%d %199[^\n]", &e.ruhe, &e.wert, &e.ergebnis, fen), 4) << zeile;
    e.fen = fen;
    char neu[300];
    // Parsing accepts any spacing, so only writing the fields again proves the column widths. 8 +
    // 8 + 3 characters and one blank put the FEN at offset 20, the column that the "line skipped"
    // messages name.
    std::snprintf(neu, sizeof neu, "%8ld%8ld%3d %s", e.ruhe, e.wert, e.ergebnis, fen);
    EXPECT_EQ(zeile, neu);
    EXPECT_EQ(zeile.substr(TestposFenSpalte), e.fen);
    Partie_t p;
    Knoteninfo_t k;
    EXPECT_TRUE(setzePartie(p, k, fen)) << zeile;
    char wieder[100];
    // The round trip fails for a line that carries move counters or spells the position
    // differently from schreibeFen.
    EXPECT_EQ(std::string(schreibeFen(p.stellung, wieder)), e.fen) << "four FEN fields";
    e.schluessel = k.schluessel;
    e.amZug = p.stellung.amZug;
    return e;
}

// Repeat lines: "%3d %lu", checked the same way.
std::vector<std::pair<int, std::uint64_t>> wiederholungen(const std::string& text) {
    std::vector<std::pair<int, std::uint64_t>> r;
    for (const std::string& zeile : zeilenVon(text)) {
        int ergebnis = 0;
        // unsigned long long matches %llu on any platform, whereas std::uint64_t may be a
        // different type there. The key is converted only when it is stored in the result.
        unsigned long long schluessel = 0;
        EXPECT_EQ(std::sscanf(zeile.c_str(), "%d %llu", &ergebnis, &schluessel), 2) << zeile;
        char neu[64];
        // The result is padded to three characters, so -1 with key 12345 must read " -1 12345"
        // with one leading blank.
        std::snprintf(neu, sizeof neu, "%3d %llu", ergebnis, schluessel);
        EXPECT_EQ(zeile, neu);
        r.emplace_back(ergebnis, schluessel);
    }
    return r;
}

// The numbers of the "Partie" lines of a run.
std::vector<long> partieNummern(std::FILE* protokoll, const std::string& ergebnisse) {
    std::vector<long> nummern;
    // The run wrote through this same stream. C requires a flush or a seek between writing and
    // reading, so the stream has to be open for both and may be closed only after this call.
    std::fflush(protokoll);
    std::rewind(protokoll);
    char zeile[512];
    const std::string praefix = "<" + ergebnisse + ">: Partie ";
    while (std::fgets(zeile, sizeof zeile, protokoll)) {
        const std::string z(zeile);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // "begins with" test.
        EXPECT_EQ(z.rfind(praefix, 0), 0u) << z;
        char neu[512];
        const long n = std::atol(z.c_str() + praefix.size());
        // The number is right-aligned in six columns after the blank of the prefix: game 1 gives
        // "Partie ", five more blanks and "1". Games are counted from 1 here, unlike in the
        // configuration file.
        std::snprintf(neu, sizeof neu, "%s%6ld\n", praefix.c_str(), n);
        EXPECT_EQ(z, neu);
        nummern.push_back(n);
    }
    return nummern;
}

// Rows fall into three kinds: accepted silently, accepted with one message because the worker
// count was clamped to 1..32, and refused with one message. The row with carriage returns also
// proves that they are stripped, as its paths must still compare equal to "e", "p" and "w".
TEST(Testpos, Konfiguration) {
    Kratzer_t k("konfiguration");
    struct Fall_t {
        const char* text;
        bool ok;
        long nummer;
        int threads;
        bool meldung;  // one line on the error stream
    } const faelle[] = {
        {"e\n-1\np\nw\n", true, -1, 32, false},  // four lines: 32 workers
        {"e\n17\np\nw\n3\n", true, 17, 3, false},
        {"e\n17\np\nw\n\n", true, 17, 32, false},  // an empty fifth line is a missing one
        {"e\r\n5\r\np\r\nw\r\n2\r\n", true, 5, 2, false},
        {"e\n0\np\nw\n0\n", true, 0, 1, true},  // clamped
        {"e\n0\np\nw\n-4\n", true, 0, 1, true},
        {"e\n0\np\nw\n99\n", true, 0, 32, true},
        {"e\n0\np\n", false, 0, 0, true},  // too few lines
        {"e\nzwei\np\nw\n", false, 0, 0, true},
        {"e\n2x\np\nw\n", false, 0, 0, true},
        {"e\n2\np\nw\nviele\n", false, 0, 0, true},
    };
    for (const Fall_t& f : faelle) {
        k.schreibe("konf", f.text);
        TestposKonfiguration_t konf;
        testing::internal::CaptureStderr();
        const bool ok = liesTestposKonfiguration(k.pfad("konf").c_str(), konf);
        const std::string fehler = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, f.ok) << f.text;
        // Counting line ends pins the number of messages without fixing their wording, so a
        // problem reported twice fails as well.
        EXPECT_EQ(std::count(fehler.begin(), fehler.end(), '\n'), f.meldung ? 1 : 0) << f.text << fehler;
        // A refused configuration promises nothing about its fields, so the number and worker
        // count in those rows are only fillers.
        if (!ok)
            continue;
        EXPECT_EQ(konf.ergebnisDatei, "e");
        EXPECT_EQ(konf.pgnDatei, "p");
        EXPECT_EQ(konf.wiederholDatei, "w");
        EXPECT_EQ(konf.partieNummer, f.nummer) << f.text;
        EXPECT_EQ(konf.threads, f.threads) << f.text;
    }
    TestposKonfiguration_t konf;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(liesTestposKonfiguration(k.pfad("fehlt").c_str(), konf));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(Testpos, SchreiberGanzePartienInReihenfolge) {
    // Jobs finish out of order; a game is written only when all of it is
    // done and every game before it is written, its lines in sample order,
    // and the configuration then names it.
    Kratzer_t k("schreiber");
    // Index 4 means that games 1 to 5 are done, so game 6 is the next one the writer expects. The
    // missing worker line is why the rewritten file ends in 32.
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, 4, nullptr));
    TestposKonfiguration_t konf;
    ASSERT_TRUE(liesTestposKonfiguration(konfDatei.c_str(), konf));
    const std::string konfVorher = k.lies("konf");
    // The calls for one game run in a fixed pattern: beginne, one auftrag for each job, beende
    // when no more jobs will come, and one fertig for each job with its sample index. A game is
    // complete once beende has been called and all its jobs are finished.
    TestposSchreiber_t s(konfDatei, konf);
    ASSERT_TRUE(s.bereit());
    s.beginne(6);
    // Two jobs are announced for game 6 and get the sample indexes 0 and 1, which the fertig calls
    // below refer to.
    s.auftrag(6);
    s.auftrag(6);
    s.wiederholung(6, -1, 12345);
    s.beende(6);
    s.beginne(7);
    s.auftrag(7);
    // This job finishes before its game is closed, so the writer must not take "no open jobs"
    // alone as a sign that the game is complete.
    s.fertig(7, 0, "fen c\n");
    s.beende(7);
    // Game 7 is complete by now, but sample 0 of game 6 is still open. Nothing may reach the files
    // yet, since a configuration that named game 7 would make a resumed run skip the unfinished
    // game 6.
    s.fertig(6, 1, "fen b\n");
    EXPECT_EQ(k.lies("ergebnisse.txt"), "");
    EXPECT_EQ(k.lies("konf"), konfVorher);
    // The last open job of game 6 releases both games at once: a and b in sample order, although b
    // finished first, and then the waiting c of game 7.
    s.fertig(6, 0, "fen a\n");
    EXPECT_EQ(k.lies("ergebnisse.txt"), "fen a\nfen b\nfen c\n");
    EXPECT_EQ(k.lies("wiederholt.txt"), " -1 12345\n");
    // Game 7, counted from 1, is index 6 in the configuration.
    EXPECT_EQ(k.lies("konf"), k.pfad("ergebnisse.txt") + "\n6\n" + k.pfad("partien.pgn") + "\n" +
                                  k.pfad("wiederholt.txt") + "\n32\n");
    EXPECT_EQ(s.geschrieben(), 3);
    EXPECT_EQ(s.wiederholt(), 1);
    // A game with nothing to write leaves the files alone.
    s.beginne(8);
    // The job is announced and finished like any other, but its empty text stands for a position
    // without a results line.
    s.auftrag(8);
    s.beende(8);
    s.fertig(8, 0, "");
    // The index stays at game 7, so a resumed run would read game 8 again and find nothing to
    // write once more.
    EXPECT_EQ(zeilenVon(k.lies("konf"))[1], "6");
    EXPECT_FALSE(s.gescheitert());
}

TEST(Testpos, RuhewertBeiMatt) {
    // Mate scores from the quiescence search itself: they lie outside the
    // bounds of the positions that are searched.
    struct Fall_t {
        const char* fen;
        // A value of 0 marks the case without a mate, where only the range is checked, because the
        // static score itself is not fixed here.
        int wert;
    } const faelle[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -Matt},           // mated
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", Matt - 1},     // mates with a check
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},               // stalemated: static score, no mate
    };
    Suche_t sucher;
    for (const Fall_t& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen));
        const int wert = sucher.ruhewert(p);
        if (f.wert)
            EXPECT_EQ(wert, f.wert) << f.fen;
        else
            EXPECT_TRUE(wert >= TestposRuheMin && wert <= TestposRuheMax) << f.fen << " " << wert;
    }
}

TEST(Testpos, LaufMitVierZeilen) {
    // Decisive games only: every line's result follows from the side to move.
    Kratzer_t k("lauf");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 3);
    ASSERT_EQ(partien.size(), 3u);
    k.schreibe("partien.pgn", verbinde(partien));
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, nullptr));
    std::FILE* protokoll = testDatei();
    // The generator is shared by the whole process. Seeding it right before the run keeps the
    // random choices independent of the tests that ran earlier.
    zufall().saeen(4711);
    TestposStatistik_t st;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), kleinerLauf(protokoll), &st));
    // Comparing the whole text means that the name of the repeat file is the only output and that
    // no warning was given.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<" + k.pfad("wiederholt.txt") + ">\n");

    EXPECT_EQ(st.threads, 32);
    EXPECT_EQ(st.partien, 3);
    EXPECT_EQ(partieNummern(protokoll, k.pfad("ergebnisse.txt")), (std::vector<long>{1, 2, 3}));
    std::fclose(protokoll);

    const std::vector<std::string> zeilen = zeilenVon(k.lies("ergebnisse.txt"));
    // Without a minimum number of lines the loop below could pass without checking anything.
    ASSERT_GT(zeilen.size(), 10u);
    EXPECT_EQ(long(zeilen.size()), st.geschrieben);
    // A search can end without a line: scores of -1, 0 and 1 and those beyond TestposWertMax are
    // dropped, as the check on e.wert below demands.
    EXPECT_LE(st.geschrieben, st.gesucht);
    std::set<std::uint64_t> schluessel;
    // A second, independent searcher works out the quiescence score again from the four FEN fields
    // of each line, so the stored score may not depend on the game's history or on the worker that
    // found it.
    Suche_t ruhe;
    for (const std::string& zeile : zeilen) {
        const Ergebniszeile_t e = pruefeErgebniszeile(zeile);
        EXPECT_TRUE(schluessel.insert(e.schluessel).second) << "searched twice: " << zeile;
        // Results are seen from the side to move. White won all these games, so a line with White
        // to move has 1 and one with Black to move has -1.
        EXPECT_EQ(e.ergebnis, e.amZug == Weiss ? 1 : -1) << zeile;
        EXPECT_TRUE(e.ruhe >= TestposRuheMin && e.ruhe <= TestposRuheMax) << zeile;
        EXPECT_TRUE(std::abs(e.wert) > 1 && std::abs(e.wert) <= TestposWertMax) << zeile;
        Partie_t p;
        Knoteninfo_t ki;
        ASSERT_TRUE(setzePartie(p, ki, e.fen.c_str()));
        EXPECT_EQ(e.ruhe, ruhe.ruhewert(p)) << zeile;
    }
    // The merge adds repeats to results lines by key, so a repeat whose key has no line would be
    // lost from the counts.
    for (const auto& [ergebnis, s] : wiederholungen(k.lies("wiederholt.txt")))
        EXPECT_TRUE(schluessel.count(s)) << s;

    // The rewritten configuration: the last game written and the 32 workers.
    const std::vector<std::string> konf = zeilenVon(k.lies("konf"));
    // The input had four lines. The writer adds the worker count as the fifth.
    ASSERT_EQ(konf.size(), 5u);
    EXPECT_EQ(konf[0], k.pfad("ergebnisse.txt"));
    EXPECT_EQ(konf[1], "2");  // the first 3 games are done
    EXPECT_EQ(konf[2], k.pfad("partien.pgn"));
    EXPECT_EQ(konf[3], k.pfad("wiederholt.txt"));
    EXPECT_EQ(konf[4], "32");
}

TEST(Testpos, WiederholteStellungEinmalGesuchtUndGezaehlt) {
    // One game played six times, three of them as draws: its positions come
    // back again and again, are searched once each, and the merge counts
    // every occurrence with its result.
    Kratzer_t k("wiederholung");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 1);
    ASSERT_EQ(partien.size(), 1u);
    // Only the result changes, so the moves and with them the keys stay the same while the repeats
    // carry a 0 in place of 1 or -1.
    const std::string remis = mitErgebnis(partien[0], "1-0", "1/2-1/2");
    k.schreibe("partien.pgn", verbinde({partien[0], remis, partien[0], remis, partien[0], remis}));
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, "2"));
    std::FILE* protokoll = testDatei();
    zufall().saeen(99);
    TestposStatistik_t st;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), kleinerLauf(protokoll), &st));
    testing::internal::GetCapturedStderr();
    std::fclose(protokoll);
    EXPECT_EQ(st.threads, 2);

    std::map<std::uint64_t, int> ergebnisVon;  // from the results file
    const std::string ergebnisText = k.lies("ergebnisse.txt");
    for (const std::string& zeile : zeilenVon(ergebnisText)) {
        const Ergebniszeile_t e = pruefeErgebniszeile(zeile);
        EXPECT_TRUE(ergebnisVon.emplace(e.schluessel, e.ergebnis).second) << "searched twice: " << zeile;
    }
    // Equality is stricter than in LaufMitVierZeilen: here no searched position may be dropped for
    // its score, and none may be searched a second time.
    EXPECT_EQ(st.gesucht, long(ergebnisVon.size()));
    const auto wieder = wiederholungen(k.lies("wiederholt.txt"));
    EXPECT_EQ(long(wieder.size()), st.wiederholt);
    ASSERT_GT(wieder.size(), 5u);
    // This holds only what the repeat file says. The first occurrence of a position stands in the
    // results file and is added when the merged line is formed.
    std::map<std::uint64_t, std::pair<long, long>> erwartet;  // key: count, sum
    for (const auto& [ergebnis, s] : wieder) {
        ASSERT_TRUE(ergebnisVon.count(s)) << "repeat of a position never written: " << s;
        ++erwartet[s].first;
        erwartet[s].second += ergebnis;
    }

    ASSERT_TRUE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                       k.pfad("gemischt.txt").c_str()));
    const std::vector<std::string> ein = zeilenVon(ergebnisText);
    const std::vector<std::string> aus = zeilenVon(k.lies("gemischt.txt"));
    // The merge keeps one output line for each good input line, in the same order, so both files
    // can be compared by index.
    ASSERT_EQ(aus.size(), ein.size());
    long mehrfach = 0;
    for (std::size_t i = 0; i < ein.size(); ++i) {
        const Ergebniszeile_t e = pruefeErgebniszeile(ein[i]);
        // For a key without repeats the lookup inserts a zero pair, so the expected line then
        // shows just its own result and the count 1.
        const auto& [anzahl, summe] = erwartet[e.schluessel];
        char zeile[300];
        // All four numbers are eight wide. A position written with 1 and repeated with 0, 0 and 1
        // comes out with the sum 2 and the count 4.
        std::snprintf(zeile, sizeof zeile, "%8ld%8ld%8ld%8ld %s", e.ruhe, e.wert, summe + e.ergebnis, anzahl + 1,
                      e.fen.c_str());
        EXPECT_EQ(aus[i], zeile);
        mehrfach += anzahl > 0;
    }
    // At least one position must really have repeats, or the comparison would never test the
    // adding up.
    EXPECT_GT(mehrfach, 0);
}

TEST(Testpos, RuhewertGrenzen) {
    // 200000 and -199999 are searched; -200000 and the mate scores are not.
    Kratzer_t k("grenzen");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 2);
    k.schreibe("partien.pgn", verbinde(partien));
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, "2"));
    // Of these seven only 200000, -199999 and 1234 lie inside the bounds. The others sit one step
    // outside a bound or look like mate scores, so an off-by-one at either end changes the counts.
    const int werte[] = {200000, -200000, 250000 - 3, -250000 + 2, -199999, 200001, 1234};
    std::map<std::uint64_t, int> vergeben;
    TestposEinstellung_t e = kleinerLauf(testDatei());
    // The hook takes the place of the quiescence search. It captures the map and the table by
    // reference, so both must outlive the run, and the map has no lock, so calls must not overlap.
    e.ruhewert = [&](const Partie_t& p) {
        // The size is read before the new key goes in: the first position gets entry 0, the
        // seventh entry 6 and the eighth entry 0 again.
        const int w = werte[vergeben.size() % std::size(werte)];
        // The last entry of the history is the key of the current position, the same key that its
        // results line yields later.
        vergeben[p.historie[p.historienLaenge - 1]] = w;
        return w;
    };
    zufall().saeen(5);
    TestposStatistik_t st;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), e, &st));
    testing::internal::GetCapturedStderr();
    std::fclose(e.protokoll);

    // With at least seven positions each score in the table has been handed out once.
    ASSERT_GE(vergeben.size(), std::size(werte));
    std::map<int, int> erwartet, gefunden;  // score: count
    for (const auto& [s, w] : vergeben)
        if (w >= -199999 && w <= 200000)
            ++erwartet[w];
    // This also requires one hook call per position, as a position that was asked for twice would
    // count once in the map.
    EXPECT_EQ(st.ruheVerworfen, long(vergeben.size()) - st.gesucht);
    for (const std::string& zeile : zeilenVon(k.lies("ergebnisse.txt"))) {
        const Ergebniszeile_t z = pruefeErgebniszeile(zeile);
        ASSERT_TRUE(vergeben.count(z.schluessel));
        EXPECT_EQ(z.ruhe, vergeben[z.schluessel]);
        ++gefunden[int(z.ruhe)];
    }
    // Comparing the maps checks both directions: no score outside the bounds was written, and no
    // position inside them is missing. It must come before the next two lines, where a lookup of
    // an absent score would insert a zero entry.
    EXPECT_EQ(gefunden, erwartet);
    EXPECT_GT(gefunden[200000], 0);
    EXPECT_GT(gefunden[-199999], 0);
}

TEST(Testpos, BekannteStellungenUndFortsetzung) {
    Kratzer_t k("fortsetzung");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 6);
    ASSERT_EQ(partien.size(), 6u);
    k.schreibe("partien.pgn", verbinde({partien[0], partien[1], partien[2]}));
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, "3"));
    zufall().saeen(31337);
    TestposStatistik_t erster;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), kleinerLauf(Protokoll_t().datei), &erster));
    testing::internal::GetCapturedStderr();
    const std::string ergebnisse = k.lies("ergebnisse.txt");
    // The rewritten configuration is kept because the second run overwrites the file, while the
    // third run has to start from this state.
    const std::string konfigNachErstem = k.lies("konf");
    ASSERT_GT(erster.geschrieben, 0);

    // The same run again from the start, with damaged lines in the results
    // file: each is skipped with one message, and every position sampled
    // is known from the good lines, so nothing is searched.
    k.schreibe("ergebnisse.txt", "\n      12\n" + ergebnisse + "       1       2  1 das ist kein FEN\n");
    k.schreibe("konf", konfiguration(k, -1, "3"));
    // Runs append to the repeat file, so it is emptied to make its line count comparable with the
    // second run's own counter.
    k.schreibe("wiederholt.txt", "");
    zufall().saeen(31337);
    TestposStatistik_t zweiter;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), kleinerLauf(Protokoll_t().datei), &zweiter));
    const std::string fehler = testing::internal::GetCapturedStderr();
    // Two damaged lines stand before the n good ones and one after them, so the last message must
    // name line n + 3.
    const long n = long(zeilenVon(ergebnisse).size());
    EXPECT_EQ(fehler, "testpos: " + k.pfad("ergebnisse.txt") + " line 1: no FEN from character 20, line skipped\n" +
                          "testpos: " + k.pfad("ergebnisse.txt") + " line 2: no FEN from character 20, line skipped\n" +
                          "testpos: " + k.pfad("ergebnisse.txt") + " line " + std::to_string(n + 3) +
                          ": no FEN from character 20, line skipped\n" + "<" + k.pfad("wiederholt.txt") + ">\n");
    // A position whose search score was dropped left no line in the results file. It is unknown to
    // the second run and is searched again, while the written ones are not.
    EXPECT_EQ(zweiter.gesucht, erster.gesucht - erster.geschrieben);
    EXPECT_EQ(zweiter.geschrieben, 0);
    // What the first run wrote as new is now known, so these positions join the repeats that the
    // first run had already found.
    EXPECT_EQ(zweiter.wiederholt, erster.wiederholt + erster.geschrieben);
    EXPECT_EQ(long(wiederholungen(k.lies("wiederholt.txt")).size()), zweiter.wiederholt);

    // The run goes on from the configuration it rewrote, which says that the
    // first g + 1 games are done: those are skipped.
    k.schreibe("ergebnisse.txt", ergebnisse);
    k.schreibe("konf", konfigNachErstem);
    k.schreibe("partien.pgn", verbinde(partien));
    // With g = 2 the games 1 to 3 are done, and the run must report 4, 5 and 6, which is why the
    // expected list starts at g + 2.
    const long g = std::atol(zeilenVon(konfigNachErstem)[1].c_str());
    ASSERT_TRUE(g >= 1 && g <= 3) << konfigNachErstem;
    std::FILE* protokoll = testDatei();
    TestposStatistik_t dritter;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposLauf(konfDatei.c_str(), kleinerLauf(protokoll), &dritter));
    testing::internal::GetCapturedStderr();
    std::vector<long> erwartet;
    for (long i = g + 2; i <= 6; ++i)
        erwartet.push_back(i);
    EXPECT_EQ(partieNummern(protokoll, k.pfad("ergebnisse.txt")), erwartet);
    std::fclose(protokoll);
    // Skipped games are read and counted as well, so the total is 6 although fewer games were
    // sampled.
    EXPECT_EQ(dritter.partien, 6);
    std::set<std::uint64_t> schluessel;
    for (const std::string& zeile : zeilenVon(k.lies("ergebnisse.txt")))
        EXPECT_TRUE(schluessel.insert(pruefeErgebniszeile(zeile).schluessel).second) << zeile;
    // New lines are appended to the n restored ones. As the keys in the set are unique, this also
    // shows that no known position was written again.
    EXPECT_EQ(long(schluessel.size()), n + dritter.geschrieben);
    ASSERT_GT(dritter.geschrieben, 0);
    EXPECT_EQ(zeilenVon(k.lies("konf"))[1], "5");
}

TEST(Testpos, FortsetzungVerliertNichts) {
    // Interrupted after game 1 and resumed: the same results and repeat
    // files as a run that went through at once.
    Kratzer_t k("unterbrochen");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 2);
    ASSERT_EQ(partien.size(), 2u);
    // The third game repeats the first, so repeats are part of it.
    k.schreibe("partien.pgn", verbinde({partien[0], partien[1], partien[0]}));
    std::string ganz[2];
    for (int lauf = 0; lauf < 2; ++lauf) {
        // Both outputs must go before each round, because a run appends to them and treats
        // positions in an existing results file as known.
        std::remove(k.pfad("ergebnisse.txt").c_str());
        std::remove(k.pfad("wiederholt.txt").c_str());
        const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, "2"));
        const Protokoll_t protokoll;  // open as long as the runs write to it
        TestposEinstellung_t e = kleinerLauf(protokoll.datei);
        TestposStatistik_t st;
        testing::internal::CaptureStderr();
        if (lauf == 1) {
            // The limit ends the first part after one game. Setting it back to 0 below lifts it,
            // so the second call goes on to the end of the PGN.
            e.partienGrenze = 1;
            ASSERT_TRUE(testposLauf(konfDatei.c_str(), e, &st));
            // Index 0 says that the first game is done. The second call relies on it to begin with
            // game 2.
            EXPECT_EQ(zeilenVon(k.lies("konf"))[1], "0");
            EXPECT_GT(st.geschrieben, 0);
            e.partienGrenze = 0;
        }
        // In round 0 this call does all three games. In round 1 it does only games 2 and 3 and
        // must recognise the positions of game 1 from the results file to record the repeats in
        // game 3.
        ASSERT_TRUE(testposLauf(konfDatei.c_str(), e, &st));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(zeilenVon(k.lies("konf"))[1], "2");
        // The separator keeps the two files apart, so a line that moved from one to the other
        // cannot go unnoticed.
        ganz[lauf] = k.lies("ergebnisse.txt") + "--\n" + k.lies("wiederholt.txt");
    }
    EXPECT_EQ(ganz[1], ganz[0]);
    EXPECT_GT(zeilenVon(ganz[0]).size(), 10u);
}

TEST(Testpos, UntauglicheAusgabenBeendenLauf) {
    // Nothing is searched or written when an output is a folder or a device,
    // or would write into the PGN, the configuration or the other output.
    Kratzer_t k("untauglich");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 1);
    const std::string pgn = k.schreibe("partien.pgn", verbinde(partien));
    std::filesystem::create_directory(k.pfad("ordner"));
    const std::string konfPfad = k.pfad("konf");
    struct Fall_t { std::string ergebnisse, wiederholt; };
    // The rows are in turn a folder, a device, the PGN as results file, the configuration as
    // repeat file, one file for both outputs, and a path whose folder does not exist.
    const Fall_t faelle[] = {
        {k.pfad("ordner"), k.pfad("w.txt")},
        {"/dev/zero", k.pfad("w.txt")},
        {pgn, k.pfad("w.txt")},
        {k.pfad("e.txt"), konfPfad},
        {k.pfad("e.txt"), k.pfad("e.txt")},
        {k.pfad("e.txt"), k.pfad("fehlt/w.txt")},
    };
    for (const Fall_t& f : faelle) {
        SCOPED_TRACE(f.ergebnisse + " " + f.wiederholt);
        const std::string konf = f.ergebnisse + "\n-1\n" + pgn + "\n" + f.wiederholt + "\n1\n";
        k.schreibe("konf", konf);
        TestposStatistik_t st;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(testposLauf(konfPfad.c_str(), kleinerLauf(Protokoll_t().datei), &st));
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(st.gesucht, 0);
        // This matters most for the row that names the configuration as repeat file: it must be
        // refused before anything is opened for writing and emptied.
        EXPECT_EQ(k.lies("konf"), konf);
        EXPECT_EQ(k.lies("partien.pgn"), verbinde(partien));
    }
    // The configuration itself may not be a folder.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(testposLauf(k.pfad("ordner").c_str(), kleinerLauf(Protokoll_t().datei)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "testpos: " + k.pfad("ordner") + " is a folder, not a configuration file\n");
}

TEST(Testpos, FehlerhaftePartieBeendetLauf) {
    // The reader stops at the first bad game and says where; the positions
    // of the games before it are kept, and the run reports the failure.
    Kratzer_t k("fehlerhaft");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 1);
    std::ifstream ein(std::string(DATA_DIR) + "/games/gelfand-gareev-2019-illegal-move.pgn");
    std::stringstream schlecht;
    schlecht << ein.rdbuf();
    // The good game after the bad one shows that reading really stops there: if the reader went
    // on, the count of games below would be more than 1.
    k.schreibe("partien.pgn", verbinde({partien[0], schlecht.str(), partien[0]}));
    const std::string konfDatei = k.schreibe("konf", konfiguration(k, -1, "1"));
    zufall().saeen(8);
    TestposStatistik_t st;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(testposLauf(konfDatei.c_str(), kleinerLauf(Protokoll_t().datei), &st));
    const std::string fehler = testing::internal::GetCapturedStderr();
    EXPECT_NE(fehler.find("info string PGN-Parser: file " + k.pfad("partien.pgn")), std::string::npos) << fehler;
    EXPECT_EQ(st.partien, 1);
    EXPECT_GT(st.geschrieben, 0);
    // The lines written before the failure must be complete in the file, even though the run
    // returns false.
    EXPECT_EQ(long(zeilenVon(k.lies("ergebnisse.txt")).size()), st.geschrieben);
}

TEST(Testpos, Zusammenfuehrung) {
    // Byte for byte, with damaged lines in both files skipped.
    Kratzer_t k("merge");
    Partie_t p;
    Knoteninfo_t ki;
    const char* const fenA = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";
    const char* const fenB = "r1bqkbnr/pppppppp/2n5/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
    ASSERT_TRUE(setzePartie(p, ki, fenA));
    const unsigned long long a = ki.schluessel;
    ASSERT_TRUE(setzePartie(p, ki, fenB));
    const unsigned long long b = ki.schluessel;
    // The first three lines give position A the sum 1 - 1 + 1 = 1 over three repeats. The fourth
    // cannot be parsed. The last is well formed, but its key belongs to no results line, so it has
    // no effect and causes no message.
    k.schreibe("wiederholt.txt", "  1 " + std::to_string(a) + "\n -1 " + std::to_string(a) + "\n  1 " +
                                     std::to_string(a) + "\nkaputt\n  0 123\n");
    k.schreibe("ergebnisse.txt", std::string("     -40     120 -1 ") + fenA + "\n" + "\n" + "  short line\n" +
                                     "      88     -56  1 " + fenB + "\n" + "       1       2  1 kein fen\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                       k.pfad("aus.txt").c_str()));
    const std::string fehler = testing::internal::GetCapturedStderr();
    // Position A adds its own -1 to the repeat sum 1, giving 0, and its own occurrence to the
    // three repeats, giving 4. Position B has no repeats and keeps its result 1 with the count 1.
    EXPECT_EQ(k.lies("aus.txt"), std::string("     -40     120       0       4 ") + fenA + "\n" +
                                     "      88     -56       1       1 " + fenB + "\n");
    // The order of the messages shows that the repeat file is read first and the results file
    // after it.
    EXPECT_EQ(fehler, "testpos: " + k.pfad("wiederholt.txt") + " line 4: expected a result and a key, line skipped\n" +
                          "testpos: " + k.pfad("ergebnisse.txt") + " line 2: no FEN from character 20, line skipped\n" +
                          "testpos: " + k.pfad("ergebnisse.txt") + " line 3: no FEN from character 20, line skipped\n" +
                          "testpos: " + k.pfad("ergebnisse.txt") + " line 5: no FEN from character 20, line skipped\n");
    (void)b;

    // A missing input or an output that cannot be written fails the merge.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(testposZusammenfuehren(k.pfad("fehlt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                        k.pfad("aus.txt").c_str()));
    EXPECT_FALSE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("fehlt").c_str(),
                                        k.pfad("aus.txt").c_str()));
    EXPECT_FALSE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                        k.pfad("kein/ordner/aus.txt").c_str()));
    // A folder stands in for an input that exists but cannot be read as a file, which must fail
    // like a missing one.
    EXPECT_FALSE(testposZusammenfuehren(k.pfad(".").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                        k.pfad("aus.txt").c_str()));
    // An output that names an input is refused before it empties the input.
    const std::string vorher = k.lies("ergebnisse.txt");
    // The spelling with "./" differs from the input's name but leads to the same file, so
    // comparing the path strings would not be enough.
    EXPECT_FALSE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                        k.pfad("./ergebnisse.txt").c_str()));
    EXPECT_FALSE(testposZusammenfuehren(k.pfad("wiederholt.txt").c_str(), k.pfad("ergebnisse.txt").c_str(),
                                        k.pfad("wiederholt.txt").c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(k.lies("ergebnisse.txt"), vorher);
}

TEST(Testpos, Programm) {
    // The real executable: both forms end with status 0, a run that cannot
    // start with 1. The games have no result, so nothing is searched.
    Kratzer_t k("programm");
    const std::vector<std::string> partien = schneidePartien(k, "masters-classic-champions-400.pgn", "1-0", 40, 2);
    // With "*" in place of a result there is nothing to record for a position, so the run ends
    // quickly even with the program's full search settings.
    k.schreibe("partien.pgn", verbinde({mitErgebnis(partien[0], "1-0", "*"), mitErgebnis(partien[1], "1-0", "*")}));
    const std::string konf = konfiguration(k, -1, "1");
    k.schreibe("konf", konf);
    {
        EngineProzess_t e(ENGINE_PATH, {"--Testpos", k.pfad("konf")});
        e.schliesseEingabe();
        // No value means that standard output ended without a single line, so games without a
        // result are not reported either.
        EXPECT_FALSE(e.liesZeile(60000).has_value());
        EXPECT_EQ(e.warteAufEnde(60000), 0);
        EXPECT_EQ(e.fehlerAusgabe(), "<" + k.pfad("wiederholt.txt") + ">\n");
        // Nothing was written, so the index stays at -1 and the file is not rewritten.
        EXPECT_EQ(k.lies("konf"), konf);
        EXPECT_EQ(k.lies("ergebnisse.txt"), "");
    }
    {
        k.schreibe("ergebnisse.txt", "      -8      24  1 8/8/8/8/8/2k5/8/K7 w - -\n");
        k.schreibe("wiederholt.txt", "");
        // Three file names after the option select the merge, in the order repeats, results,
        // output. A single name starts a run with that configuration.
        EngineProzess_t e(ENGINE_PATH, {"--Testpos", k.pfad("wiederholt.txt"), k.pfad("ergebnisse.txt"),
                                        k.pfad("aus.txt")});
        e.schliesseEingabe();
        EXPECT_EQ(e.warteAufEnde(60000), 0);
        // With an empty repeat file the sum is the line's own result and the count is 1.
        EXPECT_EQ(k.lies("aus.txt"), "      -8      24       1       1 8/8/8/8/8/2k5/8/K7 w - -\n");
    }
    {
        EngineProzess_t e(ENGINE_PATH, {"--Testpos", k.pfad("fehlt")});
        e.schliesseEingabe();
        EXPECT_EQ(e.warteAufEnde(60000), 1);
        EXPECT_NE(e.fehlerAusgabe(), "");
    }
}

}  // namespace
