// The "time" command: samples from time logs, training, reading and writing
// networks, and the messages, through the command handler and through the
// real executable.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/engine_prozess.h"
#include "tests/testordner.h"
#include "timenet/zeitnetz.h"
#include "timenet/zeitnetz_trainer.h"

namespace {

// Lines of a time log written by the engine: 16 features, the output in
// force, the target.
const char* const LogZeilen =
    "0 1 1 1 0 0 0 0 0 0.75 0 0.355143 0.379689 0.066463 0.0467086 0.0377441 0.08 1\n"
    "1 0 1 0 0 0 0 0 0 0.75 0 0.24806 0.155197 0.422936 0.0529331 0.378773 0.08 0\n"
    "0 1 0 1 1 0 0 0 0 0.75 0 0.534436 0.180813 0.116269 0.0599159 -0.113833 0.08 0\n"
    "0 0 0 1 1 1 1 1 1 1.05 1.5 0.21 0.9 0.05 0.03 -0.01 0.11 0\n";

std::string schreibeDatei(const std::string& name, const std::string& text) {
    const std::string pfad = testOrdner() + "/" + name;
    std::ofstream(pfad) << text;
    return pfad;
}

std::string liesDatei(const std::string& pfad) {
    std::ifstream ein(pfad);
    std::ostringstream text;
    text << ein.rdbuf();
    return text.str();
}

// One "time" line; returns what it printed.
std::string zeit(std::unique_ptr<ZeitnetzTrainer_t>& trainer, const std::string& rest, std::ostringstream& m) {
    m.str("");
    zeitBefehl(("time " + rest).c_str(), trainer, m);
    return m.str();
}

// n numbers, each `wert`.
std::string zahlen(int n, const char* wert) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string(wert) + " ";
    return text;
}

std::vector<double> alleGewichte(const Neuronetz_t& netz) {
    std::vector<double> w;
    for (const auto& schicht : netz.gewichte_)
        for (const auto& neuron : schicht)
            w.insert(w.end(), neuron.begin(), neuron.end());
    return w;
}

std::vector<std::size_t> form(const Neuronetz_t& netz) {
    std::vector<std::size_t> f{netz.gewichte_.empty() ? 0 : netz.gewichte_[0][0].size() - 1};
    for (const auto& schicht : netz.gewichte_)
        f.push_back(schicht.size());
    return f;
}

TEST(ZeitBefehl, SamplesFromLogs) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    // The last sample is cut after 10 of its 18 numbers.
    const std::string log = schreibeDatei("abgeschnitten.log", std::string(LogZeilen) + "1 0 0 0 0 0 0 0 0 0.5");
    EXPECT_EQ(zeit(trainer, "add   " + log + "  \r", m), "info string 4 samples added, 1 lines skipped\n");
    ASSERT_TRUE(trainer);
    ASSERT_EQ(trainer->beispiele().size(), 4u);
    // The features, then the target; the output in force is skipped.
    EXPECT_EQ(trainer->beispiele()[0][1], 1);
    EXPECT_EQ(trainer->beispiele()[0][15], 0.0377441);
    EXPECT_EQ(trainer->beispiele()[0][16], 1);
    EXPECT_EQ(trainer->beispiele()[3][10], 1.5);
    EXPECT_EQ(trainer->beispiele()[3][16], 0);
    // The same file again doubles the list; the rest of the line is the name.
    EXPECT_EQ(zeit(trainer, "add " + log + " learn 0", m), "info string file not found: " + log + " learn 0\n");
    zeit(trainer, "add " + log, m);
    EXPECT_EQ(trainer->beispiele().size(), 8u);
    EXPECT_EQ(zeit(trainer, "add /nicht/da.log", m), "info string file not found: /nicht/da.log\n");
    EXPECT_EQ(zeit(trainer, "add " + testOrdner(), m),
              "info string time add: " + testOrdner() + " is a folder, not a time log\n");
    EXPECT_EQ(zeit(trainer, "add " + std::string(1024, 'a'), m),
              "info string time add: file name of 1024 characters or more\n");
    EXPECT_EQ(trainer->beispiele().size(), 8u);
}

// A sample is one line of exactly 18 finite numbers; any other line is
// skipped and counted, and never shifts the samples after it.
TEST(ZeitBefehl, LogZeileFuerZeile) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    const std::string gut1 = "0 1 1 1 0 0 0 0 0 0.75 0 0.355143 0.379689 0.066463 0.0467086 0.0377441 0.08 1";
    const std::string gut2 = "0 0 0 1 1 1 1 1 1 1.05 1.5 0.21 0.9 0.05 0.03 -0.01 0.11 0";
    const std::string log = schreibeDatei("vier_zeilen.log", gut1 + "\n" + zahlen(9, "1") + "nan " + zahlen(8, "1") +
                                                                 "\n" + zahlen(17, "0.5") + "\n" + gut2 + "\n");
    EXPECT_EQ(zeit(trainer, "add " + log, m), "info string 2 samples added, 2 lines skipped\n");
    ASSERT_EQ(trainer->beispiele().size(), 2u);
    EXPECT_EQ(trainer->beispiele()[1][10], 1.5);
    EXPECT_EQ(trainer->beispiele()[1][15], -0.01);
    EXPECT_EQ(trainer->beispiele()[1][16], 0);
    // Every kind of bad line, each between good ones.
    const std::string schlecht[] = {
        zahlen(17, "1") + "inf",   zahlen(17, "1") + "1e999", zahlen(17, "1") + "1,5", zahlen(17, "1") + "0x10",
        zahlen(17, "1") + "1e",    zahlen(17, "1") + "-",     zahlen(17, "1") + "1 x", zahlen(19, "1"),
        zahlen(17, "1") + "--1",   "",                        std::string(5000, '1'),
    };
    for (const std::string& zeile : schlecht) {
        std::unique_ptr<ZeitnetzTrainer_t> t;
        const std::string datei = schreibeDatei("schlecht.log", gut1 + "\n" + zeile + "\n" + gut2);
        EXPECT_EQ(zeit(t, "add " + datei, m), "info string 2 samples added, 1 lines skipped\n") << zeile;
    }
    ZeitnetzTrainer_t::Beispiel_t b;
    EXPECT_TRUE(liesBeispielZeile((zahlen(17, "-1.5e-3") + "+2.").c_str(), b));
    EXPECT_EQ(b[16], 2.0);
}

// Only the first word is the sub-command: file names may hold blanks and
// the key words of the other sub-commands.
TEST(ZeitBefehl, DateinamenMitSchluesselwoertern) {
    std::ostringstream m;
    const std::string ordner = neuerTestOrdner("tn dir");
    const std::string log = ordner + "/x delete me.log";
    std::ofstream(log) << LogZeilen;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    zeit(trainer, "init 4", m);
    EXPECT_EQ(zeit(trainer, "add " + log, m), "info string 4 samples added, 0 lines skipped\n");
    zeit(trainer, "learn 50", m);
    ASSERT_TRUE(trainer);
    const std::vector<double> gelernt = alleGewichte(trainer->netz());
    ASSERT_NE(gelernt, std::vector<double>(gelernt.size(), 0.0));
    for (const char* name : {"my init.net", "my init 7.net", "x delete me.net", "delete", "a learn 5.net",
                             "b read c.net", "c write d.net", "two  blanks here.net"}) {
        SCOPED_TRACE(name);
        const std::string pfad = ordner + "/" + name;
        EXPECT_EQ(zeit(trainer, "write " + pfad, m), "");
        ASSERT_TRUE(trainer);
        EXPECT_EQ(alleGewichte(trainer->netz()), gelernt);
        EXPECT_EQ(trainer->beispiele().size(), 4u);
        std::unique_ptr<ZeitnetzTrainer_t> zurueck;
        EXPECT_EQ(zeit(zurueck, "read  " + pfad + " ", m), "");
        ASSERT_TRUE(zurueck);
        EXPECT_EQ(form(zurueck->netz()), (std::vector<std::size_t>{16, 4, 3, 1}));
        EXPECT_EQ(zeit(zurueck, "add " + pfad, m).rfind("info string 0 samples added", 0), 0u);
        EXPECT_EQ(zurueck->beispiele().size(), 0u);
    }
}

TEST(ZeitBefehl, LearnMessages) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    // Without a network "learn" and "write" say so; without samples "learn"
    // says so and leaves every weight alone.
    EXPECT_EQ(zeit(trainer, "learn", m), "info string time learn: no network yet (time init or time read first)\n");
    EXPECT_EQ(zeit(trainer, "write " + testOrdner() + "/nie.net", m),
              "info string time write: no network yet (time init or time read first)\n");
    EXPECT_FALSE(trainer);
    // A pass count must be a whole number: "1e3" is not 1.
    EXPECT_EQ(zeit(trainer, "learn 1e3", m), "info string time learn: the number of passes must be a whole number, not \"1e3\"\n");
    EXPECT_EQ(zeit(trainer, "bogus", m), "info string time: unknown sub-command \"bogus\" (init, add, learn, read, write, delete)\n");
    EXPECT_EQ(zeit(trainer, "init learn 10", m), "info string nothing to learn\n");
    ASSERT_TRUE(trainer);
    EXPECT_EQ(alleGewichte(trainer->netz()), std::vector<double>(107, 0.0));
    // With samples, 0 passes report 9.9 and train nothing.
    zeit(trainer, "add " + schreibeDatei("vier.log", LogZeilen), m);
    EXPECT_EQ(zeit(trainer, "learn 0", m), "info string Mittlerer Fehler 9.9\n");
    EXPECT_EQ(zeit(trainer, "learn -7", m), "info string Mittlerer Fehler 9.9\n");
    EXPECT_EQ(alleGewichte(trainer->netz()), std::vector<double>(107, 0.0));
    // "learn" alone trains 1000 passes with a line every 500; the error of the
    // first pass is that of the all-zero network.
    const std::string text = zeit(trainer, "learn", m);
    std::istringstream zeilen(text);
    std::string z1, z2, z3, rest;
    std::getline(zeilen, z1);
    std::getline(zeilen, z2);
    std::getline(zeilen, z3);
    EXPECT_FALSE(std::getline(zeilen, rest));
    EXPECT_EQ(z1.rfind("info string 500 ", 0), 0u) << z1;
    EXPECT_EQ(z2.rfind("info string 1000 ", 0), 0u) << z2;
    EXPECT_EQ(z3, "info string Mittlerer Fehler " + z2.substr(17));
    EXPECT_LT(std::stod(z2.substr(17)), 0.5);  // RMS of the zero network on targets 1,0,0,0
    EXPECT_EQ(zeit(trainer, "learn 1", m).rfind("info string Mittlerer Fehler ", 0), 0u);
}

// Training starts from the same state each run: equal samples and networks
// give equal weights, bit for bit.
TEST(ZeitBefehl, TwoRunsGiveIdenticalWeights) {
    std::ostringstream m;
    const std::string log = schreibeDatei("gleich.log", LogZeilen);
    std::vector<double> ergebnis[2];
    for (auto& e : ergebnis) {
        std::unique_ptr<ZeitnetzTrainer_t> trainer;
        zeit(trainer, "add " + log, m);
        zeit(trainer, "learn 300", m);
        zeit(trainer, "init 5", m);  // a new zero network; the samples stay
        EXPECT_EQ(trainer->beispiele().size(), 4u);
        EXPECT_EQ(alleGewichte(trainer->netz()), std::vector<double>(107, 0.0));
        zeit(trainer, "learn 300", m);
        e = alleGewichte(trainer->netz());
    }
    EXPECT_EQ(ergebnis[0], ergebnis[1]);
    EXPECT_NE(ergebnis[0], std::vector<double>(107, 0.0));
    for (double w : ergebnis[0])
        EXPECT_LE(std::abs(w), 19.9999);
}

TEST(ZeitBefehl, InitBounds) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    for (const char* zahl : {"0", "-1", "1001", "1000000000", "99999999999999999999999"}) {
        const std::string text = zeit(trainer, std::string("init ") + zahl, m);
        EXPECT_EQ(text.rfind("info string init needs 1 to 1000 neurons", 0), 0u) << zahl << ": " << text;
        EXPECT_FALSE(trainer) << zahl;
    }
    EXPECT_EQ(zeit(trainer, "init 1000", m), "");
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 1000, 3, 1}));
    // A refused "init" changes nothing and ends the line.
    zeit(trainer, "add " + schreibeDatei("init.log", LogZeilen), m);
    EXPECT_EQ(zeit(trainer, "init 0 learn 0", m).find("Mittlerer"), std::string::npos);
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 1000, 3, 1}));
    // "init" then "learn" in one line.
    EXPECT_EQ(zeit(trainer, "init 2 learn 0", m), "info string Mittlerer Fehler 9.9\n");
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 2, 3, 1}));
    EXPECT_EQ(zeit(trainer, "init", m), "");
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 5, 3, 1}));
}

TEST(ZeitBefehl, Delete) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    zeit(trainer, "init", m);
    zeit(trainer, "deleted", m);  // not the word
    EXPECT_TRUE(trainer);
    // Only the first word is the sub-command.
    EXPECT_EQ(zeit(trainer, "init 3 delete\r", m), "info string time init: unexpected \"delete\"\n");
    EXPECT_TRUE(trainer);
    zeit(trainer, "delete", m);
    EXPECT_FALSE(trainer);
}

// A network file is checked as a whole before it replaces the trainer's
// network: a time network has 16 inputs, one output and a hidden layer.
TEST(ZeitBefehl, ReadRefusesWhatIsNoTimeNetwork) {
    std::ostringstream m;
    std::string gut;
    {
        std::ostringstream text;
        Zeitnetz_t(2).schreibeText(text);
        gut = text.str();
    }
    const std::string schlecht[] = {
        "1 2 1 0.5 1 -1",                    // the 2-input example network
        "1 16 1 " + zahlen(17, "1"),          // no hidden layer
        "2 16 1 2 " + zahlen(21, "0"),        // two outputs
        "0",                                 // no layer
        "3 16 -5 3 1",                       // negative size
        "3 16 5000 3 1",                     // too large
        "9 16 1 1 1 1 1 1 1 1",              // too many layers
        gut.substr(0, gut.size() - 8),       // cut before its last weights
        "abc",
        "",
    };
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    zeit(trainer, "init 7", m);
    zeit(trainer, "add " + schreibeDatei("lesen.log", LogZeilen), m);
    zeit(trainer, "learn 20", m);
    const std::vector<double> vorher = alleGewichte(trainer->netz());
    int i = 0;
    for (const std::string& text : schlecht) {
        const std::string pfad = schreibeDatei("schlecht" + std::to_string(i++) + ".net", text);
        EXPECT_EQ(zeit(trainer, "read " + pfad, m), "info string error reading file: " + pfad + "\n") << text;
        EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 7, 3, 1})) << text;
        EXPECT_EQ(alleGewichte(trainer->netz()), vorher) << text;
    }
    EXPECT_EQ(zeit(trainer, "read /nicht/da.net", m), "info string error reading file: /nicht/da.net\n");
    // Training after a refused read goes on with the network it had.
    EXPECT_EQ(zeit(trainer, "learn 3", m).rfind("info string Mittlerer Fehler ", 0), 0u);
    // Other hidden layers are fine.
    const std::string anders = schreibeDatei("anders.net", "2 16 1 1 " + zahlen(17, "0") + " 0.5 2");
    EXPECT_EQ(zeit(trainer, "read " + anders, m), "");
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 1, 1}));
    EXPECT_EQ(zeit(trainer, "learn 3", m).rfind("info string Mittlerer Fehler ", 0), 0u);
}

TEST(ZeitBefehl, WriteAndReadBack) {
    std::ostringstream m;
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    const std::string pfad = testOrdner() + "/geschrieben.net";
    EXPECT_EQ(zeit(trainer, "write " + pfad, m),
              "info string time write: no network yet (time init or time read first)\n");
    EXPECT_FALSE(trainer);
    zeit(trainer, "init 4", m);
    zeit(trainer, "add " + schreibeDatei("schreiben.log", LogZeilen), m);
    zeit(trainer, "learn 100", m);
    EXPECT_EQ(zeit(trainer, "write  " + pfad + " ", m), "");
    EXPECT_EQ(zeit(trainer, "write /nicht/da/x.net", m),
              "info string error writing /nicht/da/x.net: No such file or directory\n");
    const std::vector<double> geschrieben = alleGewichte(trainer->netz());
    std::unique_ptr<ZeitnetzTrainer_t> zweiter;
    EXPECT_EQ(zeit(zweiter, "read " + pfad, m), "");
    EXPECT_EQ(form(zweiter->netz()), (std::vector<std::size_t>{16, 4, 3, 1}));
    const std::vector<double> gelesen = alleGewichte(zweiter->netz());
    ASSERT_EQ(gelesen.size(), geschrieben.size());
    for (std::size_t i = 0; i < gelesen.size(); ++i)
        EXPECT_NEAR(gelesen[i], geschrieben[i], 1e-5 * std::max(1.0, std::abs(geschrieben[i])));
    // The rest of the line is one file name, key words and all.
    const std::string zweitePfad = testOrdner() + "/nicht_geschrieben.net";
    EXPECT_EQ(zeit(zweiter, "read " + pfad + " write " + zweitePfad, m),
              "info string error reading file: " + pfad + " write " + zweitePfad + "\n");
    EXPECT_FALSE(std::ifstream(zweitePfad).is_open());
}

// The network stored in the program reads back as a 16-5-3-1 network, and
// the training code computes the same output as the time manager on lines of
// a real log.
TEST(ZeitBefehl, StoredNetworkMatchesTheTrainer) {
    std::ostringstream m;
    const std::string pfad = schreibeDatei("gespeichert.net", ZeitnetzText);
    std::unique_ptr<ZeitnetzTrainer_t> trainer;
    EXPECT_EQ(zeit(trainer, "read " + pfad, m), "");
    EXPECT_EQ(form(trainer->netz()), (std::vector<std::size_t>{16, 5, 3, 1}));
    Zeitnetz_t gespeichert;
    EXPECT_EQ(alleGewichte(trainer->netz()), alleGewichte(gespeichert));
    std::istringstream zeilen(LogZeilen);
    for (std::string zeile; std::getline(zeilen, zeile);) {
        double e[ZeitEingaben];
        liesMerkmalText(zeile, e);
        std::copy(e, e + ZeitEingaben, trainer->netz().eingaben().begin());
        EXPECT_EQ(trainer->netz().vorwaerts()[0], gespeichert.faktor(e)) << zeile;
    }
    for (double w : alleGewichte(gespeichert))
        EXPECT_LE(std::abs(w), 19.9999);
}

// A long "learn" runs as a job: the engine reads on, "isready" waits for
// it, and "stop" ends it between two passes, saying how far it got.
TEST(ZeitBefehl, StopBeendetLearn) {
    const std::string log = schreibeDatei("stop.log", LogZeilen);
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    engine.sende("time init");
    engine.sende("time add " + log);
    engine.sende("time learn 1000000000000");
    engine.sende("isready");
    EXPECT_FALSE(engine.liesZeile(300).has_value());
    engine.sende("stop");
    EXPECT_EQ(engine.liesZeile(), "readyok");
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(), 0);
    const std::string fehler = engine.fehlerAusgabe();
    EXPECT_NE(fehler.find("info string time learn stopped after "), std::string::npos) << fehler;
    EXPECT_EQ(fehler.find("Mittlerer Fehler"), std::string::npos) << fehler;
}

// The whole cycle through the real executable; the replies go to standard
// error.
TEST(ZeitBefehl, UeberDieEngine) {
    const std::string log = schreibeDatei("engine.log", LogZeilen);
    const std::string netz = testOrdner() + "/engine.net";
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    for (const std::string& z : std::vector<std::string>{"time learn", "time init 3", "time learn", "time add " + log, "time learn 0",
                                 "time learn 500", "time write " + netz, "time read /nicht/da.net",
                                 "time init 1000000000", "time delete", "time learn"})
        engine.sende(z);
    engine.sende("isready");
    ASSERT_TRUE(engine.warteAuf("readyok"));
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(), 0);
    const std::string fehler = engine.fehlerAusgabe();
    std::istringstream zeilen(fehler);
    std::vector<std::string> z;
    for (std::string s; std::getline(zeilen, s);)
        z.push_back(s);
    ASSERT_EQ(z.size(), 9u) << fehler;
    EXPECT_EQ(z[0], "info string time learn: no network yet (time init or time read first)");
    EXPECT_EQ(z[1], "info string nothing to learn");
    EXPECT_EQ(z[2], "info string 4 samples added, 0 lines skipped");
    EXPECT_EQ(z[3], "info string Mittlerer Fehler 9.9");
    EXPECT_EQ(z[4].rfind("info string 500 ", 0), 0u);
    EXPECT_EQ(z[5], "info string Mittlerer Fehler " + z[4].substr(16));
    EXPECT_EQ(z[6], "info string error reading file: /nicht/da.net");
    EXPECT_EQ(z[7].rfind("info string init needs 1 to 1000 neurons", 0), 0u);
    EXPECT_EQ(z[8], "info string time learn: no network yet (time init or time read first)");
    EXPECT_EQ(liesDatei(netz).substr(0, 12), "3 \n16 3 3 1 ");
}

}  // namespace
