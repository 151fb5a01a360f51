// The network text format, the forward pass, the time factor and the time log.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <unistd.h>

#include "timenet/neuronetz.h"
#include "timenet/zeitnetz.h"

namespace {

// The text holds the number of layers, then the sizes from the inputs to the outputs (one more
// than there are layers), then the weights of each neuron with its bias first. bereite() follows
// the reading, before the network is used.
Neuronetz_t ausText(const std::string& text) {
    Neuronetz_t netz;
    std::istringstream ein(text);
    EXPECT_TRUE(netz.liesText(ein));
    netz.bereite();
    return netz;
}

TEST(NeuronetzTest, LinearNetworkOfTwoInputs) {
    Neuronetz_t netz = ausText("1 2 1 0.5 1 -1");
    ASSERT_EQ(netz.eingaben().size(), 2u);
    netz.eingaben()[0] = 3;
    netz.eingaben()[1] = 4;
    const std::vector<double>& aus = netz.vorwaerts();
    ASSERT_EQ(aus.size(), 1u);
    // Bias 0.5 + 1 * 3 - 1 * 4 = -0.5; the output neuron applies no tanh.
    EXPECT_DOUBLE_EQ(aus[0], -0.5);
}

TEST(NeuronetzTest, OneTanhHiddenNeuronMapsXToTanhX) {
    Neuronetz_t netz = ausText("2\n1 1 1\n0 1\n0 1\n");
    for (double x : {-3.0, -0.25, 0.0, 0.7, 5.0}) {
        netz.eingaben()[0] = x;
        EXPECT_DOUBLE_EQ(netz.vorwaerts()[0], std::tanh(x)) << x;
    }
}

// Three inputs, two hidden neurons and one output: each hidden neuron has 1 + 3 weights, the
// output neuron 1 + 2. Writing keeps six significant digits, so 0.1234567 comes back as 0.123457.
TEST(NeuronetzTest, WriteReadRoundTripKeepsSizesAndSixDigits) {
    Neuronetz_t netz = ausText("2 3 2 1  0.1234567 1 2 3  -7.654321e-5 4 5 6  1e7 -2 3.3333333");
    std::ostringstream aus;
    netz.schreibeText(aus);
    const std::string text = aus.str();
    EXPECT_EQ(text.substr(0, 12), "2 \n3 2 1 \n0.");
    Neuronetz_t zurueck = ausText(text);
    ASSERT_EQ(zurueck.gewichte_.size(), 2u);
    ASSERT_EQ(zurueck.gewichte_[0].size(), 2u);
    ASSERT_EQ(zurueck.gewichte_[0][0].size(), 4u);
    ASSERT_EQ(zurueck.gewichte_[1].size(), 1u);
    ASSERT_EQ(zurueck.gewichte_[1][0].size(), 3u);
    EXPECT_DOUBLE_EQ(zurueck.gewichte_[0][0][0], 0.123457);
    EXPECT_DOUBLE_EQ(zurueck.gewichte_[0][1][0], -7.65432e-5);
    EXPECT_DOUBLE_EQ(zurueck.gewichte_[1][0][2], 3.33333);
    // A second round trip changes nothing.
    std::ostringstream nochmal;
    // The values are already rounded to six digits, so they print the same again.
    zurueck.schreibeText(nochmal);
    EXPECT_EQ(nochmal.str(), text);
}

TEST(NeuronetzTest, ReadingResizesAnExistingNetwork) {
    // Sizes without weights are enough for the reader to succeed.
    Neuronetz_t netz = ausText("3 16 5 3 1");
    EXPECT_EQ(netz.gewichte_[0].size(), 5u);
    std::istringstream klein("1 2 1 0.5 1 -1");
    EXPECT_TRUE(netz.liesText(klein));
    netz.bereite();
    EXPECT_EQ(netz.schichten(), 1);
    EXPECT_EQ(netz.eingaben().size(), 2u);
}

// Sizes out of bounds are refused before anything is allocated, and the
// network keeps what it had.
TEST(NeuronetzTest, ReaderRefusesBadSizesAndKeepsTheNetwork) {
    const char* const schlecht[] = {
        "",                      // nothing
        "x 1 1",                 // not a number
        "0 16",                  // no layer
        "-3 16 5 3 1",           // negative layer count
        "9 1 1 1 1 1 1 1 1 1 1", // more than 8 layers
        "1 0 1 0",               // no inputs
        "2 2 0 1",               // empty hidden layer
        "2 16 -5 1",             // negative size
        "1 1001 1",              // too many inputs
        "2 16 1001 1",           // too many neurons
        "2 16 99999999999 1",    // not an int
        "3 16 5",                // sizes cut short
    };
    // Each text gets a fresh small network, so a refused read that changed anything shows up in
    // the layer count or the three weights.
    for (const char* text : schlecht) {
        Neuronetz_t netz = ausText("1 2 1 0.5 1 -1");
        std::istringstream ein(text);
        EXPECT_FALSE(netz.liesText(ein)) << text;
        ASSERT_EQ(netz.schichten(), 1) << text;
        EXPECT_EQ(netz.gewichte_[0][0], (std::vector<double>{0.5, 1, -1})) << text;
    }
    // The bounds themselves are allowed.
    std::istringstream gross("8 1000 1 1 1 1 1 1 1 1");
    Neuronetz_t netz;
    EXPECT_TRUE(netz.liesText(gross));
    // The bias plus 1000 inputs. Eight layers take nine sizes, here 1000 and eight ones.
    EXPECT_EQ(netz.gewichte_[0][0].size(), 1001u);
}

TEST(ZeitnetzTest, StoredNetworkHasTheShapeAndBoundedWeights) {
    Zeitnetz_t netz;
    ASSERT_EQ(netz.schichten(), 3);
    EXPECT_EQ(netz.eingaben().size(), 16u);
    EXPECT_EQ(netz.gewichte_[0].size(), 5u);
    EXPECT_EQ(netz.gewichte_[1].size(), 3u);
    EXPECT_EQ(netz.gewichte_[2].size(), 1u);
    std::size_t gewichte = 0;
    for (const auto& schicht : netz.gewichte_)
        for (const auto& neuron : schicht) {
            gewichte += neuron.size();
            for (double w : neuron)
                EXPECT_LE(std::abs(w), 19.9999);
        }
    // 5 * (16 + 1) + 3 * (5 + 1) + 1 * (3 + 1) = 85 + 18 + 4 = 107, each neuron counting its bias.
    EXPECT_EQ(gewichte, 107u);
    // The hidden layers are bounded by tanh, so every input gives a finite
    // factor within the output layer's reach.
    double grenze = std::abs(netz.gewichte_[2][0][0]);
    // The output neuron sums its bias and three tanh values of at most 1 in size, so the sum of
    // the absolute weights bounds the result.
    for (std::size_t k = 1; k < 4; ++k)
        grenze += std::abs(netz.gewichte_[2][0][k]);
    double e[ZeitEingaben];
    for (int i = 0; i < ZeitEingaben; ++i)
        e[i] = i * 0.3 - 2;
    const double f = netz.faktor(e);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_LE(std::abs(f), grenze);
}

TEST(ZeitnetzTest, FactorRules) {
    // Iterations 0 and 1, and at most 5000 nodes: the fixed factors.
    EXPECT_DOUBLE_EQ(zeitFaktor(0, 100000, false, 0.5), 0.08);
    // The arguments are the iteration, the nodes, whether it is the opening, and the network
    // output, which is ignored in these fixed cases.
    EXPECT_DOUBLE_EQ(zeitFaktor(1, 100000, true, 0.5), 0.15);
    // Exactly 5000 nodes still gives the fixed factor, even in a late iteration; 5001 is the first
    // count that uses the network.
    EXPECT_DOUBLE_EQ(zeitFaktor(5, 5000, false, 0.5), 0.08);
    // The network output, plus 0.07 in the opening, at least 0.02.
    EXPECT_DOUBLE_EQ(zeitFaktor(2, 5001, false, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(zeitFaktor(2, 5001, true, 0.5), 0.57);
    EXPECT_DOUBLE_EQ(zeitFaktor(3, 9000, false, 0.01), 0.02);
    // The bonus is added before the lower bound applies: -0.06 + 0.07 = 0.01 is raised to 0.02.
    // The other order would give 0.09.
    EXPECT_DOUBLE_EQ(zeitFaktor(3, 9000, true, -0.06), 0.02);
    // Only below -0.05 does the opening bonus fail to lift the factor above 0.02.
    EXPECT_NEAR(zeitFaktor(3, 9000, true, -0.04), 0.03, 1e-12);
}

TEST(ZeitnetzTest, InputsFromTwoIterations) {
    Zeitmerkmale_t vorher, jetzt;
    vorher.knotenGesamt = 300;
    vorher.pv[1] = 0x1234;
    vorher.pv[3] = 0x2222;
    vorher.wert = 0;
    jetzt.geaendert[0] = 1;
    jetzt.geaendert[2] = 1;
    jetzt.pv[1] = 0x2222;
    jetzt.pv[3] = 0x1234;
    jetzt.wurzelzuege = 20;
    jetzt.bedroht = 3;
    // Node counts are per iteration. The previous share is 300 / (900 + 300) = 0.25 at index 11;
    // the three shares after it divide 450, 300 and 150 by 900.
    jetzt.knotenGesamt = 900;
    jetzt.knotenBester = 450;
    jetzt.knotenGroesster = 300;
    jetzt.knotenZweiter = 150;
    jetzt.wert = 400;
    double e[ZeitEingaben];
    zeitEingaben(jetzt, vorher, e);
    const double erwartet[ZeitEingaben] = {1, 0, 1, 0, 1, 1, 1, 0, 0, 0.5, 1.5, 0.25, 0.5, 1.0 / 3, 1.0 / 6,
                                          15 * (1 / (1 + std::pow(10, -0.11)) - 0.5)};
    for (int i = 0; i < ZeitEingaben; ++i)
        EXPECT_NEAR(e[i], erwartet[i], 1e-12) << "input " << i + 1;
    // No nodes at all: c counts as 1.
    zeitEingaben(Zeitmerkmale_t{}, Zeitmerkmale_t{}, e);
    // 0 / 1 gives 0, where dividing by the real sum of 0 would give NaN.
    EXPECT_EQ(e[11], 0);
    // The text form keeps six digits, so 1/3 comes back as 0.333333.
    double zurueck[ZeitEingaben];
    liesMerkmalText(merkmalText(erwartet), zurueck);
    EXPECT_NEAR(zurueck[13], 0.333333, 1e-12);
}

TEST(ZeitlogTest, NineIterationsKeepTheLinesOfIterationsFiveToSeven) {
    Zeitlog_t log;
    log.neueSuche();
    for (int n = 0; n <= 8; ++n) {
        const bool geaendert = n % 2;
        std::string zeile;
        double ausgabe = ZeitFaktorNormal;
        if (n > 1) {
            zeile = "features" + std::to_string(n) + " ";
            ausgabe = n / 10.0;
        }
        // This call completes the line held from the iteration before, using the output set then
        // and this iteration's change flag, so setzeAusgabe() has to come after it.
        log.iteration(geaendert, zeile, 40000);
        log.setzeAusgabe(ausgabe);
    }
    ASSERT_EQ(log.zeilen(), 3);
    EXPECT_EQ(log.zeile(0), "features5 0.5 0");
    EXPECT_EQ(log.zeile(1), "features6 0.6 1");
    EXPECT_EQ(log.zeile(2), "features7 0.7 0");
}

TEST(ZeitlogTest, SmallSearchesWriteNothing) {
    Zeitlog_t log;
    for (int n = 0; n <= 8; ++n) {
        // 29999 is the largest count that still logs nothing; the same run of iterations with
        // 40000 nodes fills the log.
        log.iteration(false, n > 1 ? "x " : "", 29999);
        log.setzeAusgabe(0.1);
    }
    EXPECT_EQ(log.zeilen(), 0);
}

TEST(ZeitlogTest, PidExpansion) {
    char name[300];
    ASSERT_TRUE(expandiereLogName("/tmp/t_%p.log", name, sizeof name));
    EXPECT_EQ(std::string(name), "/tmp/t_" + std::to_string(getpid()) + ".log");
    // Without %p the function returns false.
    EXPECT_FALSE(expandiereLogName("/tmp/t.log", name, sizeof name));
    const std::string lang(300, 'a');
    ASSERT_TRUE(expandiereLogName((lang + "%p").c_str(), name, sizeof name));
    // The result is cut to 256 characters although the buffer holds 300, so the limit is the
    // function's own and not the buffer size.
    EXPECT_EQ(std::string(name).size(), 256u);
}

}  // namespace
