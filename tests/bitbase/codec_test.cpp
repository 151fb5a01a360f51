// The block codec and the writer: round trips on many kinds of blocks, the
// length codes, free-bit filling, shared blocks, and corrupt input.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "bitbase/codec.h"
#include "tests/bitbase/bb_hilfe.h"

namespace {

using Block_t = std::array<std::uint8_t, BitbaseBlockBytes>;

// Encodes, decodes from exactly the encoded bytes and compares.
void rundreise(const Block_t& b, const char* was) {
    std::uint8_t gepackt[BitbaseBlockBytes];
    const int e = kodiereBlock(b.data(), gepackt);
    ASSERT_GE(e, 1) << was;
    ASSERT_LE(e, BitbaseBlockBytes) << was;
    if (e == BitbaseBlockBytes)
        return;  // stored raw
    std::vector<std::uint8_t> genau(gepackt, gepackt + e);
    Block_t aus{};
    ASSERT_TRUE(dekodiereBlock(genau.data(), genau.size(), aus.data())) << was;
    ASSERT_EQ(aus, b) << was;
}

TEST(BitbaseCodec, RundreiseVieleBlockarten) {
    std::mt19937_64 zufall(11);
    Block_t b{};
    for (int versuch = 0; versuch < 300; ++versuch) {
        for (auto& x : b)
            x = std::uint8_t(zufall());
        rundreise(b, "random");
        for (auto& x : b)  // sparse: few set bits
            x = (zufall() % 23 == 0) ? std::uint8_t(1u << (zufall() % 8)) : 0;
        rundreise(b, "sparse");
        for (auto& x : b)  // dense: few clear bits
            x = (zufall() % 19 == 0) ? std::uint8_t(~(1u << (zufall() % 8))) : 0xff;
        rundreise(b, "dense");
        const std::uint8_t werte[4] = {0x00, 0xff, std::uint8_t(zufall()), std::uint8_t(zufall())};
        for (auto& x : b)  // few distinct values: successor tokens
            x = werte[zufall() % 4];
        rundreise(b, "four values");
        for (int j = 0; j < BitbaseBlockBytes; ++j)  // repeated patterns: copies
            b[j] = j < 40 ? std::uint8_t(zufall()) : b[j - 1 - zufall() % 37];
        rundreise(b, "patterns");
    }
}

TEST(BitbaseCodec, LaeufeJederLaenge) {
    for (const std::uint8_t wert : {0x00, 0xff, 0x5a, 0xf3}) {
        for (int laenge = 1; laenge <= BitbaseBlockBytes; ++laenge) {
            for (int anfang : {0, 1, 7, BitbaseBlockBytes - laenge}) {
                if (anfang + laenge > BitbaseBlockBytes)
                    continue;
                Block_t b;
                for (int j = 0; j < BitbaseBlockBytes; ++j)
                    b[j] = std::uint8_t(j * 37 + 11);
                std::fill(b.begin() + anfang, b.begin() + anfang + laenge, wert);
                rundreise(b, "run");
            }
        }
    }
}

// Blocks cut from real tables: every block of a created KTK and KDK.
TEST(BitbaseCodec, RundreiseErzeugteTabellen) {
    for (const char* name : {"KTK", "KDK"}) {
        std::vector<std::uint8_t> z;
        ASSERT_TRUE(berechneBitbase(name, 1, z));
        for (std::size_t blk = 0; blk * 1024 < z.size(); ++blk) {
            Block_t b{};
            for (int p = 0; p < BitbaseBlockBits; ++p)
                b[p >> 3] |= std::uint8_t((zustand(z, blk * 4096 + p) == 3) << (p & 7));
            rundreise(b, name);
        }
    }
}

TEST(BitbaseCodec, Laengencodes) {
    const int e[] = {124, 125, 126, 127, 128};
    const int code[] = {124, 125, 125, 125, 126};
    const int gelesen[] = {124, 127, 127, 127, 130};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(laengenCode(e[j]), code[j]);
        EXPECT_EQ(leseLaenge(code[j]), gelesen[j]);
    }
    EXPECT_EQ(laengenCode(511), 253);
    EXPECT_EQ(leseLaenge(253), 511);
    EXPECT_EQ(leseLaenge(0), 512);
    EXPECT_EQ(leseLaenge(254), 0);
    EXPECT_EQ(leseLaenge(255), 0);
}

TEST(BitbaseCodec, KopfOhneNibbleNull) {
    Block_t b;
    for (int j = 0; j < BitbaseBlockBytes; ++j)
        b[j] = std::uint8_t(0x10 + j % 0xe0);
    std::uint8_t gepackt[BitbaseBlockBytes];
    ASSERT_LT(kodiereBlock(b.data(), gepackt), BitbaseBlockBytes);
    EXPECT_LE(gepackt[0], 0x01);
}

TEST(BitbaseCodec, EinzelneTokens) {
    Block_t aus{};
    // Header 0xf0 (mark nibble f, R0 = 0x00): f8 gives two R0 bytes, then
    // 0x41, then R1 x 258 and 0xaa x 251.
    const std::uint8_t zwei[] = {0xf0, 0xf8, 0x41, 0xf7, 0xff, 0xf6, 0xf7, 0xaa};
    ASSERT_TRUE(dekodiereBlock(zwei, sizeof zwei, aus.data()));
    EXPECT_EQ(aus[0], 0x00);
    EXPECT_EQ(aus[1], 0x00);
    EXPECT_EQ(aus[2], 0x41);
    EXPECT_EQ(aus[3], 0xff);
    EXPECT_EQ(aus[260], 0xff);
    EXPECT_EQ(aus[261], 0xaa);
    // Successor bits 0x08: three bytes, each the last successor of the one
    // before; after R0 (0x00) that is 0x81, after 0x81 0x81 itself.
    const std::uint8_t nachfolger[] = {0xf0, 0xf3, 0x08, 0xf6, 0xff, 0xaa, 0xf6, 0xf6, 0xaa};
    ASSERT_TRUE(dekodiereBlock(nachfolger, sizeof nachfolger, aus.data()));
    EXPECT_EQ(aus[0], 0x81);
    EXPECT_EQ(aus[1], 0x81);
    EXPECT_EQ(aus[2], 0x81);
    // 0xff: seven bytes, each the second-last successor: R1 = 0xff each time
    // after 0x00 and 0xff (S[0xff][1] = 0xff).
    const std::uint8_t vorletzte[] = {0xf0, 0xf3, 0xff, 0xf6, 0xff, 0xaa, 0xf6, 0xf2, 0xaa};
    ASSERT_TRUE(dekodiereBlock(vorletzte, sizeof vorletzte, aus.data()));
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(aus[j], 0xff) << j;
}

TEST(BitbaseCodec, FehlerhafteBloecke) {
    Block_t aus{};
    // A copy at pos 0 reads before the block.
    const std::uint8_t kopie[] = {0xf0, 0xf1, 0x00};
    EXPECT_FALSE(dekodiereBlock(kopie, sizeof kopie, aus.data()));
    // Output would pass 512: 259 + 250 bytes, then 7 successor bytes.
    const std::uint8_t zuLang[] = {0x00, 0x06, 0xff, 0x55, 0x06, 0xf6, 0x55, 0x03, 0xff};
    EXPECT_FALSE(dekodiereBlock(zuLang, sizeof zuLang, aus.data()));
    // A zero-filled block: 0x00 0x00 repeats "marked character" and needs
    // far more bytes than given. The vector's exact size lets the sanitizer
    // see any over-read.
    for (std::size_t n : {1u, 2u, 17u, 100u, 511u}) {
        std::vector<std::uint8_t> nullen(n, 0);
        EXPECT_FALSE(dekodiereBlock(nullen.data(), nullen.size(), aus.data())) << n;
    }
    EXPECT_FALSE(dekodiereBlock(nullptr, 0, aus.data()));
    // A token cut off after its first byte.
    const std::uint8_t abgeschnitten[] = {0xf0, 0xf6, 0xff};
    EXPECT_FALSE(dekodiereBlock(abgeschnitten, sizeof abgeschnitten, aus.data()));
    // Every prefix of a valid block fails, the whole block decodes.
    Block_t b;
    for (int j = 0; j < BitbaseBlockBytes; ++j)
        b[j] = std::uint8_t(j % 3 == 0 ? 0 : (j / 3) % 5 + 0x30);
    std::uint8_t gepackt[BitbaseBlockBytes];
    const int e = kodiereBlock(b.data(), gepackt);
    ASSERT_LT(e, BitbaseBlockBytes);
    for (int n = 0; n < e; ++n) {
        std::vector<std::uint8_t> teil(gepackt, gepackt + n);
        EXPECT_FALSE(dekodiereBlock(teil.data(), teil.size(), aus.data())) << n;
    }
}

TEST(BitbaseCodec, FreieBitsAendernKeinFestesBit) {
    std::mt19937_64 zufall(12);
    for (int versuch = 0; versuch < 200; ++versuch) {
        std::uint8_t unten[BitbaseBlockBytes], oben[BitbaseBlockBytes], vorher[BitbaseBlockBytes];
        const int frei = int(zufall() % 9);  // density of free bits
        for (int j = 0; j < BitbaseBlockBytes; ++j) {
            std::uint8_t f = 0;
            for (int k = 0; k < 8; ++k)
                if (int(zufall() % 8) < frei)
                    f |= std::uint8_t(1 << k);
            const std::uint8_t w = (versuch & 1) ? std::uint8_t(zufall()) : std::uint8_t(zufall() % 5 == 0 ? 0xff : 0);
            unten[j] = w & ~f;
            oben[j] = w | f;
        }
        std::memcpy(vorher, unten, sizeof unten);
        fuelleFreieBits(unten, oben);
        for (int j = 0; j < BitbaseBlockBytes; ++j) {
            ASSERT_EQ(unten[j] & vorher[j], vorher[j]) << j;  // set bits stay set
            ASSERT_EQ(unten[j] & ~oben[j], 0) << j;           // clear bits stay clear
        }
    }
}

std::vector<std::uint8_t> liesDatei(const std::string& pfad) {
    std::ifstream f(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// States for 4 blocks: all no-win, all win-or-free, a pattern, the same pattern.
TEST(BitbaseCodec, SchreiberUniformUndGeteilt) {
    std::vector<std::uint8_t> z(4 * 1024);
    std::fill(z.begin(), z.begin() + 1024, 0x00);          // every bit free: all zero
    std::fill(z.begin() + 1024, z.begin() + 2048, 0xcc);   // states 0 and 3: all 0xff
    for (int j = 0; j < 1024; ++j)
        z[2048 + j] = z[3072 + j] = std::uint8_t(j % 7 == 0 ? 0xc7 : 0x55);
    const std::string datei = testVerzeichnis() + "/geteilt.qbb";
    ASSERT_TRUE(schreibeBitbase(datei.c_str(), z.data(), z.size()));
    const auto d = liesDatei(datei);
    ASSERT_GE(d.size(), 20u);
    const std::uint8_t null[5] = {0x00, 0xff, 0xff, 0xff, 0x00}, voll[5] = {0xff, 0xff, 0xff, 0xff, 0x00};
    EXPECT_EQ(std::memcmp(&d[0], null, 5), 0);
    EXPECT_EQ(std::memcmp(&d[5], voll, 5), 0);
    EXPECT_EQ(std::memcmp(&d[10], &d[15], 5), 0);  // one stored copy
    const std::uint32_t offset = d[10] | d[11] << 8 | d[12] << 16 | std::uint32_t(d[13]) << 24;
    EXPECT_EQ(offset, 20u);
    // One stored block plus the three padding bytes, which cover the reader's
    // over-read of up to two bytes.
    EXPECT_LE(d.size(), 20u + std::size_t(leseLaenge(d[14])) + 3);
    EXPECT_GE(d.size(), 20u + std::size_t(leseLaenge(d[14])) + 1);
    EXPECT_EQ(d[d.size() - 1] | d[d.size() - 2] | d[d.size() - 3], 0);
}

// The writer encodes a batch of blocks on all its threads and stores them
// in order on one. Over three batches (blocks repeated within and across
// them, uniform, sparse and random ones): the same file for one, two and
// three threads, and each block read back from it keeps every win and every
// no-win.
TEST(BitbaseCodec, SchreiberGleichBeiJederThreadzahl) {
    constexpr std::size_t Bloecke = 9000;
    std::mt19937_64 zufall(13);
    std::vector<std::uint8_t> z(Bloecke * 1024);
    std::vector<std::uint8_t> muster(3 * 1024);
    for (auto& x : muster)
        x = std::uint8_t(zufall() & 0xf7);  // free bits, no-wins and wins
    for (std::size_t blk = 0; blk < Bloecke; ++blk) {
        std::uint8_t* b = &z[blk * 1024];
        switch (zufall() % 5) {
        case 0: std::memcpy(b, &muster[(zufall() % 3) * 1024], 1024); break;
        case 1: std::fill(b, b + 1024, std::uint8_t(0x55)); break;
        case 2:
            std::fill(b, b + 1024, std::uint8_t(0x55));
            for (int k = 0; k < 20; ++k)
                b[zufall() % 1024] = 0xff;
            break;
        default:
            for (int j = 0; j < 1024; ++j)
                b[j] = std::uint8_t(zufall());
        }
    }
    std::vector<std::uint8_t> erste;
    for (int threads : {1, 2, 3}) {
        std::vector<std::uint8_t> k = z;  // the writer compacts in place
        const std::string datei = testVerzeichnis() + "/threads" + std::to_string(threads) + ".qbb";
        ASSERT_TRUE(schreibeBitbase(datei.c_str(), k.data(), k.size(), threads));
        const auto d = liesDatei(datei);
        if (threads == 1)
            erste = d;
        else
            ASSERT_TRUE(d == erste) << threads << " threads";
    }
    for (std::size_t blk = 0; blk < Bloecke; ++blk) {
        const std::uint8_t* e = &erste[blk * BitbaseEintragBytes];
        Block_t b;
        if (e[1] == 0xff && e[2] == 0xff && e[3] == 0xff) {
            b.fill(e[0]);
        } else {
            const std::uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | std::uint32_t(e[3]) << 24;
            const int laenge = leseLaenge(e[4]);
            ASSERT_LE(offset + std::size_t(laenge), erste.size()) << blk;
            if (e[4] == 0)
                std::memcpy(b.data(), &erste[offset], BitbaseBlockBytes);
            else
                ASSERT_TRUE(dekodiereBlock(&erste[offset], std::size_t(laenge), b.data())) << blk;
        }
        for (int p = 0; p < BitbaseBlockBits; ++p) {
            const int s = (z[blk * 1024 + p / 4] >> (2 * (p % 4))) & 3;
            if (s != 0) {
                ASSERT_EQ((b[p >> 3] >> (p & 7)) & 1, s == 3) << blk << " " << p;
            }
        }
    }
}

TEST(BitbaseCodec, SchreiberMeldetUnschreibbareDatei) {
    std::vector<std::uint8_t> z(1024, 0x55);
    EXPECT_FALSE(schreibeBitbase("/nonexistent-dir/x.qbb", z.data(), z.size()));
}

std::vector<std::string> dateienIn(const std::string& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
        namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

// A write that breaks off (a file size limit stands in for a full disk)
// leaves no file under the final name and no partial file beside it, and an
// existing file of that name stays whole: "make bitbases" keeps every file
// it finds.
TEST(BitbaseCodec, SchreiberHinterlaesstNurGanzeDateien) {
    const std::string ordner = neuerTestOrdner("abbruch");
    std::mt19937_64 zufall(5);
    std::vector<std::uint8_t> z(64 * 1024);
    for (auto& x : z)
        x = std::uint8_t(zufall());
    const auto schreibe = [&](const std::string& name, std::uint8_t aenderung, rlim_t grenze) {
        std::vector<std::uint8_t> k = z;  // the writer compacts in place
        k[0] ^= aenderung;
        rlimit alt;
        getrlimit(RLIMIT_FSIZE, &alt);
        rlimit neu = alt;
        neu.rlim_cur = grenze;
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &neu);
        const bool gut = schreibeBitbase((ordner + "/" + name).c_str(), k.data(), k.size());
        setrlimit(RLIMIT_FSIZE, &alt);
        std::signal(SIGXFSZ, signal);
        return gut;
    };
    ASSERT_TRUE(schreibe("KDK.qbb", 0, RLIM_INFINITY));
    EXPECT_EQ(dateienIn(ordner), std::vector<std::string>{"KDK.qbb"});
    const auto ganz = liesDatei(ordner + "/KDK.qbb");
    ASSERT_GT(ganz.size(), 8192u);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(schreibe("KDK.qbb", 0x10, 8192));
    EXPECT_FALSE(schreibe("KTK.qbb", 0, 8192));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bitbase: writing " + ordner + "/KDK.qbb failed\nbitbase: writing " + ordner + "/KTK.qbb failed\n");
    EXPECT_EQ(dateienIn(ordner), std::vector<std::string>{"KDK.qbb"});
    EXPECT_EQ(liesDatei(ordner + "/KDK.qbb"), ganz);
}

}  // namespace
