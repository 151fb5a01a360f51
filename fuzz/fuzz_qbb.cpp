// Bitbase files on arbitrary bytes. The input is used twice: as one
// compressed block for the block decoder (given exactly its bytes, so any
// over-read shows), and as the contents of a KDK file read block by block
// through a cache and dumped by the explanation dump. A decodable block must
// encode and decode back to itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitbase/cache.h"
#include "bitbase/codec.h"
#include "bitbase/erklaerung.h"
#include "fuzz/fuzz_datei.h"
#include "fuzz/pruefe.h"

namespace {

const std::string& verzeichnis() { return scratchOrdner(FUZZ_BUILD_DIR); }

void pruefeDecoder(const std::uint8_t* daten, std::size_t groesse) {
    const std::vector<std::uint8_t> genau(daten, daten + groesse);
    std::uint8_t block[BitbaseBlockBytes];
    if (!dekodiereBlock(genau.data(), genau.size(), block))
        return;
    std::uint8_t gepackt[BitbaseBlockBytes];
    const int e = kodiereBlock(block, gepackt);
    PRUEFE(e >= 1 && e <= BitbaseBlockBytes);
    if (e == BitbaseBlockBytes)
        return;
    const std::vector<std::uint8_t> neu(gepackt, gepackt + e);
    std::uint8_t wieder[BitbaseBlockBytes];
    PRUEFE(dekodiereBlock(neu.data(), neu.size(), wieder));
    PRUEFE(std::memcmp(block, wieder, sizeof block) == 0);
}

void pruefeDatei(const std::uint8_t* daten, std::size_t groesse) {
    const std::string datei = verzeichnis() + "/KDK.qbb";
    std::FILE* f = std::fopen(datei.c_str(), "wb");
    PRUEFE(f != nullptr);
    PRUEFE(std::fwrite(daten, 1, groesse, f) == groesse);
    std::fclose(f);

    BitbaseCache_t cache(1 << 16);
    cache.setzePfad(verzeichnis().c_str());
    for (int block = 0; block < 21; ++block) {  // one past the last block of KDK
        const int bit = cache.liesBit("KDK", std::uint64_t(block) * 4096 + 1234, false);
        PRUEFE(bit >= -1 && bit <= 1);
    }
    std::FILE* ein = std::fopen(datei.c_str(), "rb");
    std::FILE* aus = std::fopen("/dev/null", "w");
    PRUEFE(ein && aus);
    erklaereBitbase(ein, aus, 81920);
    std::fclose(ein);
    std::fclose(aus);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    pruefeDecoder(daten, groesse);
    pruefeDatei(daten, groesse);
    return 0;
}
