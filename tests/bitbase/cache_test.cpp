// The block cache: sizing, eviction, the search path, the two-orientation
// probe, en passant, and files that are damaged or not files at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bitbase/cache.h"
#include "bitbase/codec.h"
#include "board/partie.h"
#include "tests/bitbase/bb_hilfe.h"

namespace {

// KKD and KKT are the colour-swapped names of KDK and KTK: a probe may need both files of a pair
// before it can call a position drawn.
const std::vector<const char*> Noetig = {"KDK", "KTK", "KLK", "KSK", "KKD", "KKT"};

std::string neuesVerzeichnis() { return neuerTestOrdner("cache"); }

// A file that cannot be opened yields an empty vector, so callers check the size where it matters.
std::vector<std::uint8_t> lies(const std::string& pfad) {
    std::ifstream f(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void schreibe(const std::string& pfad, const std::vector<std::uint8_t>& d) {
    std::ofstream f(pfad, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and do not compile in a
// function that returns one.
Stellung_t fen(const char* text) {
    Stellung_t s;
    EXPECT_NE(liesFen(s, text), nullptr) << text;
    return s;
}

// Pins the rounding of small sizes, the disabled cache and the split of memory between loader and
// threads.
TEST(BitbaseCache, Groessen) {
    // A request too small for three nodes is raised to three: 1704 = 3 * 568 bytes.
    BitbaseCache_t klein(1000);
    EXPECT_EQ(klein.groesse(), 1704u);
    EXPECT_EQ(klein.knotenzahl(), 3);
    EXPECT_EQ(klein.maxSteine, 6);
    BitbaseCache_t null(0);
    // A value no probe writes, so the check after the call shows that a failed probe leaves the
    // result alone.
    int e = 7;
    EXPECT_EQ(null.sondiere(fen("7k/8/8/8/8/8/8/KQ6 w - -"), false, e), 0);
    EXPECT_EQ(e, 7);
    EXPECT_EQ(null.maxSteine, 0);

    std::uint64_t lader, pro;
    BitbaseCache_t::teileCache(0, 4, lader, pro);
    EXPECT_EQ(lader + pro, 0u);
    BitbaseCache_t::teileCache(1 << 20, 1, lader, pro);
    EXPECT_EQ(lader, 1704u);
    EXPECT_EQ(pro, (1u << 20) - 1704);
    // The loader's 1704 bytes leave 1296, less than three nodes, so the thread's share is raised
    // to the minimum and the sum exceeds the request.
    BitbaseCache_t::teileCache(3000, 1, lader, pro);
    EXPECT_EQ(pro, 1704u);
    const std::uint64_t t = 64 << 20;
    BitbaseCache_t::teileCache(t, 4, lader, pro);
    // With 64 MiB and four threads this is 1813753 + 56800 = 1870553 bytes per thread; the loader
    // keeps the remainder.
    const std::uint64_t f = t / 37 + 56800;
    EXPECT_EQ(pro, f);
    EXPECT_EQ(lader, t - 4 * f);
    BitbaseCache_t::teileCache(t, 100, lader, pro);  // counted as 32 threads
    EXPECT_EQ(pro, t / 317 + 56800);
}

// KDK's name hashes to an even value, so with two buckets block b lands in
// bucket b & 1.
TEST(BitbaseCache, DreiKnotenVerdraengung) {
    ASSERT_TRUE(sorgeFuer(Noetig));
    // A block covers 4096 positions, so this reads the first one of the block. With `nurCache`
    // set, -1 means the block is not in memory, which shows what was evicted without loading
    // anything.
    auto liesBlock = [](BitbaseCache_t& c, int block, bool nurCache) {
        return c.liesBit("KDK", std::uint64_t(block) * 4096, nurCache);
    };
    {
        BitbaseCache_t c(1000);
        c.setzePfad(testVerzeichnis().c_str());
        // Fills all three nodes: blocks 0 and 2 share bucket 0 with 0 at the tail, and block 1
        // sits in bucket 1. Block 3 then has to displace one of them.
        for (int b : {0, 2, 1})
            ASSERT_GE(liesBlock(c, b, false), 0);
        ASSERT_GE(liesBlock(c, 3, false), 0);
        EXPECT_EQ(liesBlock(c, 0, true), -1);  // the oldest tail
        for (int b : {1, 2, 3})
            EXPECT_GE(liesBlock(c, b, true), 0) << b;
    }
    {
        BitbaseCache_t c(1000);
        c.setzePfad(testVerzeichnis().c_str());
        // The second read of block 0 moves it ahead of block 2, so block 2 is now the tail that
        // block 3 displaces.
        for (int b : {0, 2, 1, 0})
            ASSERT_GE(liesBlock(c, b, false), 0);
        ASSERT_GE(liesBlock(c, 3, false), 0);
        EXPECT_EQ(liesBlock(c, 2, true), -1);  // block 0 was used again
        for (int b : {0, 1, 3})
            EXPECT_GE(liesBlock(c, b, true), 0) << b;
    }
}

// The same probe runs twice: first restricted to memory, then with file access. Only the second
// tries to open the file, and its failure lowers `maxSteine` to 2, below this three-piece ending.
TEST(BitbaseCache, NurCacheOeffnetKeineDatei) {
    BitbaseCache_t c(1 << 20);
    c.setzePfad("/nonexistent-bitbases");
    int e = 7;
    const Stellung_t s = fen("7k/8/8/8/8/8/8/KQ6 w - -");
    EXPECT_EQ(c.sondiere(s, true, e), 0);
    EXPECT_EQ(c.treffer, 0u);
    EXPECT_EQ(c.maxSteine, 6);  // a failed open would have lowered it
    EXPECT_EQ(c.sondiere(s, false, e), 0);
    EXPECT_EQ(c.maxSteine, 2);
    EXPECT_EQ(e, 7);
}

TEST(BitbaseCache, SuchpfadUndSpiegelname) {
    ASSERT_TRUE(sorgeFuer(Noetig));
    const std::string a = neuesVerzeichnis(), b = neuesVerzeichnis(), c = neuesVerzeichnis();
    // Directory a stays empty at first and the two files lie in different directories, so each
    // lookup has to walk on along the path.
    schreibe(c + "/KDK.qbb", lies(testVerzeichnis() + "/KDK.qbb"));
    schreibe(b + "/KKD.qbb", lies(testVerzeichnis() + "/KKD.qbb"));
    const Stellung_t weissGewinnt = fen("8/8/8/4k3/8/8/8/KQ6 w - -");
    const Stellung_t patt = fen("k7/2Q5/1K6/8/8/8/8/8 b - -");
    const Stellung_t schwarzGewinnt = fen("8/8/8/4K3/8/8/8/kq6 b - -");
    int e = 7;
    {
        BitbaseCache_t cache(1 << 20);
        cache.setzePfad((a + ":" + b + ":" + c).c_str());
        // The return value says whether an answer was found; `e` holds the result from White's
        // side: 1, 0 or -1.
        EXPECT_EQ(cache.sondiere(weissGewinnt, false, e), 1);
        EXPECT_EQ(e, 1);
        EXPECT_EQ(cache.sondiere(patt, false, e), 1);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(cache.sondiere(schwarzGewinnt, false, e), 1);  // KKD bit 0, then KDK mirrored
        EXPECT_EQ(e, -1);
        // Hits count answered probes, not files read: the last probe consulted two files but adds
        // one.
        EXPECT_EQ(cache.treffer, 3u);
    }
    {
        // Only KDK: a white win is found, anything else needs the missing KKD.
        BitbaseCache_t cache(1 << 20);
        cache.setzePfad(c.c_str());
        EXPECT_EQ(cache.sondiere(weissGewinnt, false, e), 1);
        EXPECT_EQ(e, 1);
        EXPECT_EQ(cache.sondiere(patt, false, e), 0);
    }
    {
        // The first directory wins: an all-zero KDK (KLK has the same size) in a.
        schreibe(a + "/KDK.qbb", lies(testVerzeichnis() + "/KLK.qbb"));
        BitbaseCache_t cache(1 << 20);
        cache.setzePfad((a + ":" + b + ":" + c).c_str());
        // KDK from directory c would report a win here. The draw proves that the copy in a was
        // read, with KKD from b confirming that Black does not win either.
        EXPECT_EQ(cache.sondiere(weissGewinnt, false, e), 1);
        EXPECT_EQ(e, 0);
    }
}

// A synthetic KBKB whose only win is white's en-passant position.
TEST(BitbaseCache, EnPassantStellung) {
    const Stellung_t mitEp = fen("6k1/8/8/3pP3/8/8/8/6K1 w - d6");
    ASSERT_EQ(mitEp.epFeld, 19);
    // Piece types for each side, king 6 and pawn 1, ended by 0, with their squares counted from
    // a8: g1 is 62, e5 is 28, g8 is 6 and d5 is 27.
    const int t0[] = {6, 1, 0}, t1[] = {6, 1, 0}, f0[] = {62, 28}, f1[] = {6, 27};
    BitbaseStellung_t b;
    ASSERT_TRUE(ausListen(b, t0, t1, f0, f1, 0, 19));
    // Four two-bit states per byte, rounded up; 0x55 puts every index in state 1. The OR below
    // raises a single index from 1 to 3, the state that is read back as a win.
    std::vector<std::uint8_t> z((b.n + 3) / 4, 0x55);
    const std::uint64_t i = index(b);
    z[i >> 2] = std::uint8_t(z[i >> 2] | 3 << (2 * (i & 3)));
    const std::string dir = neuesVerzeichnis();
    ASSERT_TRUE(schreibeBitbase((dir + "/KBKB.qbb").c_str(), z.data(), z.size()));
    BitbaseCache_t cache(1 << 20);
    cache.setzePfad(dir.c_str());
    int e = 7;
    EXPECT_EQ(cache.sondiere(mitEp, false, e), 1);
    EXPECT_EQ(e, 1);
    // The same pieces without the en-passant right have another index and must read as a draw.
    EXPECT_EQ(cache.sondiere(fen("6k1/8/8/3pP3/8/8/8/6K1 w - -"), false, e), 1);
    EXPECT_EQ(e, 0);
    // The same position mirrored in the middle line reads the same bit.
    EXPECT_EQ(cache.sondiere(fen("1k6/8/8/3Pp3/8/8/8/1K6 w - e6"), false, e), 1);
    EXPECT_EQ(e, 1);
}

// Damaged files: every read is "not available" or a bit; nothing crashes.
TEST(BitbaseCache, BeschaedigteDateien) {
    ASSERT_TRUE(sorgeFuer(Noetig));
    const std::vector<std::uint8_t> echt = lies(testVerzeichnis() + "/KDK.qbb");
    ASSERT_GT(echt.size(), 100u);
    // A new cache for every read, so no block from the previous version of the file can answer.
    auto versuche = [](const std::string& dir, int block) {
        BitbaseCache_t c(1000);  // three nodes: cheap to build a thousand times
        c.setzePfad(dir.c_str());
        return c.liesBit("KDK", std::uint64_t(block) * 4096 + 77, false);
    };
    const std::string dir = neuesVerzeichnis();
    const std::string datei = dir + "/KDK.qbb";
    // Find a compressed block.
    int blk = -1;
    // An index entry takes five bytes: the offset, low byte first, then a code byte. The damage
    // below is aimed at the first block that passes this filter.
    for (int k = 0; k < 20 && blk < 0; ++k)
        if (!(echt[5 * k + 1] == 0xff && echt[5 * k + 2] == 0xff && echt[5 * k + 3] == 0xff) && echt[5 * k + 4] != 0)
            blk = k;
    ASSERT_GE(blk, 0);
    {
        auto d = echt;
        // Fifty bytes hold the entries of blocks 0 to 9; the entry of block 15 would start at byte
        // 75.
        d.resize(50);  // index cut in the middle
        schreibe(datei, d);
        EXPECT_EQ(versuche(dir, 15), -1);
    }
    {
        auto d = echt;
        // The cut reaches only blocks stored near the end, so the test asks for at least one
        // failure rather than for all.
        d.resize(d.size() - 40);  // data cut short
        schreibe(datei, d);
        int fehlend = 0;
        for (int k = 0; k < 20; ++k)
            fehlend += versuche(dir, k) < 0;
        EXPECT_GT(fehlend, 0);
    }
    // Neither code may be accepted as a compression method, even though the data behind it is
    // intact.
    for (const std::uint8_t code : {std::uint8_t(254), std::uint8_t(255)}) {
        auto d = echt;
        d[5 * blk + 4] = code;
        schreibe(datei, d);
        EXPECT_EQ(versuche(dir, blk), -1) << int(code);
    }
    {
        auto d = echt;
        d[5 * blk + 0] = d[5 * blk + 1] = 0xf0, d[5 * blk + 2] = 0x7f, d[5 * blk + 3] = 0x00;  // offset past the end
        schreibe(datei, d);
        EXPECT_EQ(versuche(dir, blk), -1);
    }
    {
        auto d = echt;
        const std::uint32_t o = d[5 * blk] | d[5 * blk + 1] << 8 | d[5 * blk + 2] << 16;
        // The block's first byte stays as it was and everything after it is zeroed, so the failure
        // has to be noticed while decoding.
        for (std::uint32_t j = o + 1; j < d.size(); ++j)
            d[j] = 0;  // corrupt compressed data
        schreibe(datei, d);
        EXPECT_EQ(versuche(dir, blk), -1);
    }
    // The fixed seed repeats the same files on every run. Lengths run from 0 to 1999, so some
    // files are shorter than the index.
    std::mt19937 zufall(3);
    for (int v = 0; v < 50; ++v) {
        std::vector<std::uint8_t> d(zufall() % 2000);
        for (auto& x : d)
            x = std::uint8_t(zufall());
        schreibe(datei, d);
        for (int k = 0; k < 20; ++k) {
            // Random bytes can happen to decode, so 0 and 1 are as acceptable as -1.
            const int r = versuche(dir, k);
            EXPECT_TRUE(r >= -1 && r <= 1);
        }
    }
    const std::string verzeichnis = neuesVerzeichnis();
    // On POSIX systems a directory can be opened for reading although reads from it fail, so a
    // successful open alone must not count as a usable file.
    ASSERT_EQ(mkdir((verzeichnis + "/KDK.qbb").c_str(), 0700), 0);
    EXPECT_EQ(versuche(verzeichnis, 0), -1);
}

}  // namespace
