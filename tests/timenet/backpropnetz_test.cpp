// Backpropagation with adaptive steps: gradients, the step rules with their
// random factor, clamping and the bounds of the steps.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "timenet/backpropnetz.h"
#include "timenet/neuronetz.h"

namespace {

Neuronetz_t ausText(const std::string& text) {
    Neuronetz_t netz;
    std::istringstream ein(text);
    EXPECT_TRUE(netz.liesText(ein));
    netz.bereite();
    return netz;
}

// The random bits written out from their definition: a Weyl sequence from 0.4
// plus a logistic map from 0.1234.
std::vector<int> erwarteteBits(int n) {
    std::vector<int> bits;
    double x = 0.4, m = 0.1234;
    for (int i = 0; i < n; ++i) {
        x += 0.6180339887498949;
        if (x >= 1)
            x -= 1;
        m = 3.99 * m * (1 - m);
        bits.push_back(int(std::floor(x + m)));
    }
    return bits;
}

TEST(BackpropnetzTest, RandomBitsFollowWeylAndLogisticMap) {
    Neuronetz_t netz = ausText("1 1 1 0 0");
    Backpropnetz_t lehrer(netz);
    const std::vector<int> erwartet = erwarteteBits(200);
    int einsen = 0;
    for (int b : erwartet) {
        EXPECT_EQ(lehrer.zufallsBit(), b);
        einsen += b;
    }
    EXPECT_GT(einsen, 40);
    EXPECT_LT(einsen, 160);
}

// One input x, a tanh neuron h, a linear output: the gradients by hand.
TEST(BackpropnetzTest, GradientsOfOneSampleByHand) {
    Neuronetz_t netz = ausText("2 1 1 1  0.2 -0.7  0.1 1.5");
    Backpropnetz_t lehrer(netz);
    const double x = 0.8, ziel = 1.0;
    netz.eingaben()[0] = x;
    const double aus = netz.vorwaerts()[0];
    const double h = std::tanh(0.2 - 0.7 * x);
    ASSERT_DOUBLE_EQ(aus, 0.1 + 1.5 * h);
    lehrer.neuesBeispiel();
    lehrer.ausgabeFehler(ziel);
    lehrer.rueckwaerts();
    const double dAus = ziel - aus;
    const double dH = (1.001 - h * h) * 1.5 * dAus;
    EXPECT_DOUBLE_EQ(lehrer.daten_[1][0][0].gradient, dAus);
    EXPECT_DOUBLE_EQ(lehrer.daten_[1][0][1].gradient, h * dAus);
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][0].gradient, dH);
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][1].gradient, x * dH);
    // A second sample adds to the gradients; the error sums start afresh.
    lehrer.neuesBeispiel();
    lehrer.ausgabeFehler(ziel);
    lehrer.rueckwaerts();
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][1].gradient, 2 * x * dH);
}

// A network without hidden layer: the output step feeds the weights only
// (there is no layer below to take error sums).
TEST(BackpropnetzTest, OutputLayerAloneTakesOnlyItsGradients) {
    Neuronetz_t netz = ausText("1 2 1 0.5 1 -1");
    Backpropnetz_t lehrer(netz);
    netz.eingaben()[0] = 3;
    netz.eingaben()[1] = 4;
    netz.vorwaerts();
    lehrer.neuesBeispiel();
    lehrer.ausgabeFehler(1.0);
    lehrer.rueckwaerts();
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][0].gradient, 1.5);
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][1].gradient, 4.5);
    EXPECT_DOUBLE_EQ(lehrer.daten_[0][0][2].gradient, 6.0);
}

TEST(BackpropnetzTest, ZeroGradientFlipsAndShrinksEveryPass) {
    Neuronetz_t netz = ausText("1 1 1 0 0");
    Backpropnetz_t lehrer(netz);
    const std::vector<int> bits = erwarteteBits(2 * 300);
    double w = 0, s = 1e-7, d = 1;
    for (int pass = 0; pass < 300; ++pass) {
        lehrer.schritt();
        for (int k = 0; k < 2; ++k) {  // bias and weight draw one bit each, in order
            const Backpropnetz_t::Gewichtsdaten_t& r = lehrer.daten_[0][0][k];
            if (k == 1) {
                const double faktor = bits[std::size_t(2 * pass + 1)] ? 0.55 : 0.45;
                d = -d;
                EXPECT_DOUBLE_EQ(r.vorigerSchritt, s);
                s = std::max(1e-11, faktor * s);
                w += s * d;
                EXPECT_EQ(r.richtung, d) << pass;
                EXPECT_DOUBLE_EQ(r.schritt, s) << pass;
                EXPECT_DOUBLE_EQ(netz.gewichte_[0][0][1], w) << pass;
            }
            EXPECT_GE(r.schritt, SchrittMin);
            EXPECT_EQ(r.gradient, 0);
        }
    }
    EXPECT_EQ(lehrer.daten_[0][0][1].schritt, SchrittMin);  // shrunk to the floor and held there
}

TEST(BackpropnetzTest, AgreeingGradientGrowsTheStepUpToItsCap) {
    Neuronetz_t netz = ausText("1 1 1 0 0");
    Backpropnetz_t lehrer(netz);
    double vorher = 0, groesster = 0;
    for (int pass = 0; pass < 200; ++pass) {
        lehrer.daten_[0][0][1].gradient = 1;  // agrees with direction +1
        lehrer.schritt();
        const Backpropnetz_t::Gewichtsdaten_t& r = lehrer.daten_[0][0][1];
        EXPECT_EQ(r.richtung, 1);
        EXPECT_LE(r.schritt, SchrittMax);
        EXPECT_GE(r.schritt, r.vorigerSchritt);
        const double faktor = r.schritt / r.vorigerSchritt;
        if (r.schritt < SchrittMax) {
            EXPECT_TRUE(std::abs(faktor - 1.16) < 1e-9 || std::abs(faktor - 1.24) < 1e-9) << faktor;
        }
        EXPECT_NEAR(netz.gewichte_[0][0][1] - vorher, r.schritt, 1e-12);
        vorher = netz.gewichte_[0][0][1];
        groesster = std::max(groesster, r.schritt);
    }
    EXPECT_EQ(groesster, SchrittMax);
}

TEST(BackpropnetzTest, WeightsAreClampedAndTheirStepReset) {
    struct Fall {
        double gewicht, gradient, richtung, erwartet;
    };
    const Fall faelle[] = {
        {19.99995, 1, 1, 19.9999},      // pushed up past the bound
        {-19.99995, -1, -1, -19.9999},  // pushed down past the bound
        {19.9999, 1, 1, 19.9999},       // at the bound and pushed on
    };
    for (const Fall& f : faelle) {
        Neuronetz_t netz = ausText("1 1 1 0 0");
        netz.gewichte_[0][0][1] = f.gewicht;
        Backpropnetz_t lehrer(netz);
        lehrer.daten_[0][0][1].richtung = f.richtung;
        lehrer.daten_[0][0][1].gradient = f.gradient;
        lehrer.daten_[0][0][1].schritt = SchrittMax;
        lehrer.schritt();
        EXPECT_EQ(netz.gewichte_[0][0][1], f.erwartet) << f.gewicht;
        EXPECT_EQ(lehrer.daten_[0][0][1].schritt, SchrittMin) << f.gewicht;
        EXPECT_EQ(lehrer.daten_[0][0][1].vorigerSchritt, SchrittMax) << f.gewicht;
    }
}

}  // namespace
