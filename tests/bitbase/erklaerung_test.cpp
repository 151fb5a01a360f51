// The explanation dump, byte for byte, through the engine's command line;
// and the command line's answer to bad bitbase names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitbase/erklaerung.h"
#include "tests/bitbase/bb_hilfe.h"

namespace {

// Drives the bitbase dump in two ways: through the engine program as a child process, and by a
// direct call on open streams. A fresh directory for a test holds the input file, the dump written
// beside it and the captured error text. The handmade file and the expected text describe the same
// 20 blocks, so a change to one needs the matching change in the other. The last test creates a
// real file first and then checks the structure of its dump, not its exact text.
std::string neuesVerzeichnis() { return neuerTestOrdner("dump"); }

// Binary mode keeps the bytes unchanged for exact comparison. A file that can't be opened gives an
// empty string.
std::string liesText(const std::string& pfad) {
    std::ifstream f(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A hand-made KDK file (20 blocks): uniform 00 and ff, a compressed block and
// its repeat, a raw block, a uniform entry with fill 0x12, a corrupt block.
std::vector<std::uint8_t> handgemacht() {
    std::vector<std::uint8_t> d;
    // Appends one five-byte index entry, the offset with its low byte first and then the length
    // code: (100, 12) becomes 64 00 00 00 0c.
    auto eintrag = [&](std::uint32_t o, std::uint8_t c) {
        for (int b = 0; b < 4; ++b)
            d.push_back(std::uint8_t(o >> (8 * b)));
        d.push_back(c);
    };
    eintrag(0xffffff00, 0);
    eintrag(0xffffffff, 0);
    // The index takes 20 * 5 = 100 bytes, so the first stored block starts at 100. The next
    // offsets follow from the sizes: 100 + 12 = 112, and 112 + 512 = 624.
    eintrag(100, 12);
    eintrag(100, 12);
    eintrag(112, 0);
    eintrag(0xffffff12, 0);
    eintrag(624, 9);
    for (int k = 7; k < 20; ++k)
        eintrag(0xffffff00, 0);
    // Decodes to exactly 512 bytes: 1 literal, 2 repeats, 1 marked character, 3 copied, then 258
    // and 247 repeats.
    const std::uint8_t block[] = {0xf0, 0x41, 0xf8, 0xf0, 0x05, 0xf1, 0x00, 0xf7, 0xff, 0xf6, 0xf3, 0xaa};
    d.insert(d.end(), block, block + sizeof block);
    for (int j = 0; j < 512; ++j)
        d.push_back(std::uint8_t(j));
    // The runs give 259 + 250 = 509 bytes; the last token would add 7 and pass 512.
    const std::uint8_t kaputt[] = {0x00, 0x06, 0xff, 0x55, 0x06, 0xf6, 0x55, 0x03, 0xff};
    d.insert(d.end(), kaputt, kaputt + sizeof kaputt);
    d.insert(d.end(), 3, 0);
    return d;
}

// The number is left-aligned in eight columns, so the frame keeps its width for numbers of up to
// eight digits.
std::string blockKopf(int k) {
    char z[200];
    std::snprintf(z, sizeof z, "\n##########################\n###   Block %-8d   ###\n##########################\n\n", k);
    return z;
}

const std::string Erwartet = [] {
    std::string t = "#################\n###   Index   ###\n#################\n\n";
    t += "       0: 00 ff ff ff 00 00 .. 00\n";
    t += "       1: ff ff ff ff 00 ff .. ff\n";
    t += "       2: 64 00 00 00 0c Position 00000064 12 Bytes\n";
    t += "       3: 64 00 00 00 0c Position 00000064 12 Bytes Wiederholung\n";
    t += "       4: 70 00 00 00 00 Position 00000070 512 Bytes\n";
    // Entry 5 has neither a description nor a line end here, so entry 6 continues on the same
    // line.
    t += "       5: 12 ff ff ff 00        6: 70 02 00 00 09 Position 00000270 9 Bytes\n";
    for (int k = 7; k < 20; ++k) {
        char z[64];
        std::snprintf(z, sizeof z, "%8d: 00 ff ff ff 00 00 .. 00\n", k);
        t += z;
    }
    // Only blocks 2, 4 and 6 get a section: uniform entries store no data, and block 3 shares the
    // data of block 2.
    t += blockKopf(2);
    t += "   0: f0       Markierung f0..ff; Wdh0=0x00, Wdh1=0xff\n";
    t += "   0: 41\n";
    t += "   1: f8       Wiederholung 0a (0x00), L\xe4nge 2\n";
    t += "   3: f0 05    Markiertes Zeichen 0xf5\n";
    // At position 4 the copy takes the bytes at 1 to 3, so the next token starts at 7.
    t += "   4: f1 00    kurze Kopie (b): 3 Zeichen ab Position 1\n";
    // The dump is Latin-1, with a-umlaut as the single byte e4.
    t += "   7: f7 ff    Wiederholung 1 (0xff), L\xe4nge 258\n";
    t += " 265: f6 f3 aa Wiederholung (0xaa), L\xe4nge 247\n";
    t += " 512: komprimiert zu 12 Bytes\n";
    t += blockKopf(4);
    t += "unkomprimierte Daten\n";
    t += blockKopf(6);
    t += "   0: 00       Markierung 00..0f; Wdh0=0x00, Wdh1=0xff\n";
    t += "   0: 06 ff 55 Wiederholung (0x55), L\xe4nge 259\n";
    t += " 259: 06 f6 55 Wiederholung (0x55), L\xe4nge 250\n";
    t += " 509: 03 ff    letzte/vorletzte Nachfolger (0xff), L\xe4nge 7\n";
    t += " 509: Fehler\n";
    return t;
}();

// The shell changes directory, so the test's own working directory stays as it is. The arguments
// go in unquoted to allow several words; a caller quotes a name itself. Returns the exit status,
// or -1 when the shell did not exit normally.
int starte(const std::string& dir, const std::string& argumente, const std::string& fehlerDatei) {
    const std::string befehl = "cd '" + dir + "' && '" + ENGINE_PATH + "' " + argumente + " 2>'" + fehlerDatei + "'";
    const int r = std::system(befehl.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

TEST(BitbaseErklaerung, HandgemachteDateiByteFuerByte) {
    const std::string dir = neuesVerzeichnis();
    {
        // The inner scope closes the stream, so all bytes are in the file before the engine
        // starts.
        const auto d = handgemacht();
        std::ofstream f(dir + "/KDK.qbb", std::ios::binary);
        f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
    ASSERT_EQ(starte(dir, "--ExplainBitbase KDK", dir + "/fehler"), 0);
    EXPECT_EQ(liesText(dir + "/KDK.txt"), Erwartet);
    EXPECT_EQ(liesText(dir + "/fehler"), "");
}

TEST(BitbaseErklaerung, DateiNurMitUniformenBloecken) {
    std::vector<std::uint8_t> d;
    for (int k = 0; k < 20; ++k)
        d.insert(d.end(), {0x00, 0xff, 0xff, 0xff, 0x00});
    std::FILE* ein = testDatei();
    std::FILE* aus = testDatei();
    ASSERT_TRUE(ein && aus);
    std::fwrite(d.data(), 1, d.size(), ein);
    // The same stream is written and then read, which needs a repositioning in between.
    std::rewind(ein);
    // 20 entries of 4096 positions each make 81920.
    erklaereBitbase(ein, aus, 81920);
    // After writing, the stream position is the length of the dump, so it must be read before the
    // rewind.
    std::string t(size_t(std::ftell(aus)), '\0');
    std::rewind(aus);
    ASSERT_EQ(std::fread(t.data(), 1, t.size(), aus), t.size());
    EXPECT_EQ(t.find("Block"), std::string::npos);
    EXPECT_NE(t.find("      19: 00 ff ff ff 00 00 .. 00\n"), std::string::npos);
    std::fclose(ein);
    std::fclose(aus);
}

TEST(BitbaseErklaerung, SchlechteNamen) {
    const std::string dir = neuesVerzeichnis();
    const std::string lang(3000, 'K');
    for (const char* modus : {"--ExplainBitbase", "--CreateBitbase", "--CreateBitbaseParallel"})
        for (const char* name : {"KK", "KDTLSBK", "KDX", "KDKK", lang.c_str()}) {
            const std::string fehler = dir + "/fehler";
            // A bad name still exits with 0; only the error text tells. The redirection empties
            // the file at each start, so an earlier message can't satisfy the check.
            EXPECT_EQ(starte(dir, std::string(modus) + " '" + name + "'", fehler), 0) << modus << " " << name;
            EXPECT_NE(liesText(fehler).find("is not a bitbase name"), std::string::npos) << modus << " " << name;
        }
    EXPECT_EQ(starte(dir, "--CreateBitbase Threads=2 KQK", dir + "/fehler"), 0);
    EXPECT_NE(liesText(dir + "/fehler").find("is not a bitbase name"), std::string::npos);
}

// Creation through the command line, and its dump of a real file decodes
// every stored block to the end.
TEST(BitbaseErklaerung, ErzeugenUndErklaerenUeberKommandozeile) {
    const std::string dir = neuesVerzeichnis();
    // Must come first: the dump reads the KDK.qbb that this call leaves in the directory.
    ASSERT_EQ(starte(dir, "--CreateBitbase Threads=1 KDK", dir + "/fehler"), 0);
    ASSERT_EQ(starte(dir, "--ExplainBitbase KDK", dir + "/fehler"), 0);
    const std::string t = liesText(dir + "/KDK.txt");
    EXPECT_EQ(t.find("Fehler"), std::string::npos);
    std::size_t bloecke = 0, enden = 0;
    // Stepping one past each match keeps the search from finding it again.
    for (std::size_t p = 0; (p = t.find("###   Block", p)) != std::string::npos; ++p)
        ++bloecke;
    for (std::size_t p = 0; (p = t.find(" 512: komprimiert zu", p)) != std::string::npos; ++p)
        ++enden;
    EXPECT_GT(bloecke, 0u);
    // A raw block has a heading but no end line with its packed size, so the presence of its text
    // adds one.
    EXPECT_EQ(bloecke, enden + (t.find("unkomprimierte Daten") != std::string::npos ? 1u : 0u));
}

}  // namespace
