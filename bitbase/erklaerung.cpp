/*
 * Turns a bitbase file into a readable text dump. The command checks the name, opens the input and
 * output files and passes on the index count N taken from the name, since the file has no header
 * to give its size. The dump reads the index once, so the stream must stand at its start, and then
 * walks it twice: one line per entry, then a section per stored block, with the decoder writing
 * its token trace for compressed ones.
 */
#include "bitbase/erklaerung.h"

#include <cstring>
#include <vector>

#include "bitbase/codec.h"
#include "bitbase/erzeugung.h"
#include "bitbase/index.h"

namespace {

bool uniform(const std::uint8_t* e) { return e[1] == 0xff && e[2] == 0xff && e[3] == 0xff; }

// The casts come before the shifts so that a byte 3 of 0x80 or more does not shift into the sign
// bit of an int. Uniform entries must be sorted out first, as their bytes would read as a huge
// offset.
std::uint32_t offsetVon(const std::uint8_t* e) {
    return std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16 | std::uint32_t(e[3]) << 24;
}

}  // namespace

void erklaereBitbase(std::FILE* ein, std::FILE* aus, std::uint64_t n) {
    // Five bytes per 4096 indices: N = 8192 gives 1024 * 5 = 5120, shifted to 10 bytes, two
    // entries.
    const std::uint64_t laenge = (n / 8 * 5) >> 9;
    std::vector<std::uint8_t> index(laenge);
    const std::size_t gelesen = laenge ? std::fread(index.data(), 1, laenge, ein) : 0;
    const std::size_t eintraege = gelesen / BitbaseEintragBytes;  // whole entries only

    std::fprintf(aus, "#################\n###   Index   ###\n#################\n\n");
    // 823 is the largest N whose index length rounds to 0: 102 * 5 = 510 is below 512, while 824
    // gives 515.
    if (n > 823) {
        // A repeat is an offset not above those of the earlier stored blocks;
        // uniform entries hold no offset and do not count.
        bool gesehen = false;
        std::uint32_t groesster = 0;
        for (std::size_t k = 0; k < eintraege; ++k) {
            const std::uint8_t* e = &index[k * BitbaseEintragBytes];
            std::fprintf(aus, "%8ld: %02x %02x %02x %02x %02x ", long(k), e[0], e[1], e[2], e[3], e[4]);
            if (uniform(e)) {
                if (e[0] == 0x00)
                    std::fprintf(aus, "00 .. 00\n");
                else if (e[0] == 0xff)
                    std::fprintf(aus, "ff .. ff\n");
                continue;
            }
            char text[32];
            if (e[4] == 0)
                std::snprintf(text, sizeof text, "%d", 512);
            else if (e[4] < 125)
                std::snprintf(text, sizeof text, "%d", e[4]);
            else
                std::snprintf(text, sizeof text, "%d..%d", 3 * e[4] - 250, 3 * e[4] - 248);
            std::fprintf(aus, "Position %02x%02x%02x%02x %s Bytes", e[3], e[2], e[1], e[0], text);
            const std::uint32_t o = offsetVon(e);
            // Without `gesehen`, a first stored block at offset 0 would count as a repeat.
            if (gesehen && o <= groesster)
                std::fprintf(aus, " Wiederholung");
            else
                groesster = o;
            gesehen = true;
            std::fprintf(aus, "\n");
        }
    }
    std::uint32_t zuletzt = 0;
    for (std::size_t k = 0; k < eintraege; ++k) {
        const std::uint8_t* e = &index[k * BitbaseEintragBytes];
        const std::uint32_t o = offsetVon(e);
        // Blocks lie in order of first write, so an offset not above the last one shown is a
        // repeat.
        if (uniform(e) || o <= zuletzt)
            continue;
        std::fprintf(aus, "\n##########################\n###   Block %-8ld   ###\n##########################\n\n",
                     long(k));
        zuletzt = o;
        if (e[4] == 0) {
            std::fprintf(aus, "unkomprimierte Daten\n");
            continue;
        }
        // The code fixes the length only to within 3 bytes, so the longest is read: length 300 has
        // code 183, which reads 301. The maximum, 511 for code 253, fits `roh`.
        const int soll = leseLaenge(e[4]);
        std::uint8_t roh[BitbaseBlockBytes], block[BitbaseBlockBytes];
        std::size_t da = 0;
        if (soll > 0 && std::fseek(ein, long(o), SEEK_SET) == 0)
            da = std::fread(roh, 1, std::size_t(soll), ein);
        // Reached for codes 254 and 255, a failed seek or an offset at or past the end of the
        // file. A partial read still goes to the decoder, which gets the true count.
        if (da == 0) {
            std::fprintf(aus, "   0: Fehler\n");
            continue;
        }
        (void)dekodiereBlock(roh, da, block, aus);
    }
}

int fuehreAusExplainBitbase(int, char** argv) {
    const char* name = argv[2];
    BitbaseStellung_t b;
    // The 5 covers the four-character extension and the terminating zero.
    if (std::strlen(name) + 5 > 1024 || !ausName(b, name)) {
        std::fprintf(stderr, "bitbase: \"%s\" is not a bitbase name (3 to 6 letters of KDTLSB, K first, two K)\n",
                     name);
        return 0;
    }
    char datei[1024];
    std::snprintf(datei, sizeof datei, "%s.qbb", name);
    std::FILE* ein = std::fopen(datei, "rb");
    // The input is opened first, so a missing bitbase leaves an existing text file untouched.
    if (!ein)
        return 0;
    std::snprintf(datei, sizeof datei, "%s.txt", name);
    std::FILE* aus = std::fopen(datei, "w");
    if (!aus) {
        std::fclose(ein);
        return 0;
    }
    erklaereBitbase(ein, aus, b.n);
    std::fclose(aus);
    std::fclose(ein);
    return 0;
}
