/*
 * Answers from one-bit-per-position files whether a position is won, through a cache of blocks. A
 * probe turns the piece lists into a name and an index, asks liesBit for white's bit and, when
 * that is 0, for the bit of the colour-mirrored position. liesBit searches one bucket chain; on a
 * miss it takes a node from the free list or from opfer and has the loader's ladeBlock fill it. A
 * size other than 0 must be set first, since without buckets a probe stays unanswered.
 */
#include "bitbase/cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bitbase/index.h"
#include "board/stellung.h"

namespace {

constexpr std::uint64_t KnotenBudget = 568;  // budget bytes per node: 544 + bucket share
constexpr std::uint64_t MinGroesse = 1704;   // three nodes

// The signed cast gives the same hash whether plain char is signed or not; negative products wrap
// modulo 2^64.
std::uint64_t streuwert(const char* name, std::uint64_t block) {
    static constexpr std::int64_t Faktor[8] = {290557, 179573, 110989, 68597, 42391, 26203, 16193, 10007};
    std::uint64_t h = block * 470131;
    for (int j = 0; j < 8 && name[j]; ++j)
        h += std::uint64_t(std::int64_t(static_cast<signed char>(name[j])) * Faktor[j]);
    return h;
}

bool liesGanz(std::FILE* f, void* ziel, std::size_t n) { return std::fread(ziel, 1, n, f) == n; }

}  // namespace

BitbaseCache_t::BitbaseCache_t(std::uint64_t bytes, BitbaseCache_t* lader) : lader_(lader ? lader : this) {
    if (bytes != 0)
        setzeGroesse(bytes);
}

BitbaseCache_t::~BitbaseCache_t() { gibFrei(); }

void BitbaseCache_t::gibFrei() {
    delete[] eimer_;
    delete[] pool_;
    eimer_ = nullptr;
    pool_ = nullptr;
    frei_ = nullptr;
    eimerzahl_ = 0;
    knotenzahl_ = 0;
}

void BitbaseCache_t::setzeGroesse(std::uint64_t bytes) {
    if (bytes == konfiguriert_)
        return;
    gibFrei();
    konfiguriert_ = bytes;
    maxSteine = 0;
    if (bytes == 0)
        return;
    std::uint64_t a;
    if (bytes < MinGroesse) {
        konfiguriert_ = MinGroesse;
        knotenzahl_ = 3;
        eimerzahl_ = 2;
    } else {
        knotenzahl_ = int(std::min<std::uint64_t>(bytes / KnotenBudget, 0x7fffffff));
        // The bucket count becomes the smallest power of two above half the node count, so that a
        // mask can pick the bucket: 56800 bytes give 100 nodes, a = 50 and 64 buckets.
        a = bytes / (2 * KnotenBudget);
        eimerzahl_ = 1;
        while (eimerzahl_ <= a)
            eimerzahl_ <<= 1;
    }
    maxSteine = BitbaseMaxSteine;
    zugriffe_ = 0;
    pool_ = new BitbaseKnoten_t[std::size_t(knotenzahl_)];
    for (int i = 0; i < knotenzahl_; ++i)
        pool_[i].naechster = i > 0 ? &pool_[i - 1] : nullptr;
    frei_ = &pool_[knotenzahl_ - 1];
    eimer_ = new BitbaseKnoten_t*[std::size_t(eimerzahl_)]();
}

void BitbaseCache_t::setzePfad(const char* pfad) { pfad_ = pfad; }

void BitbaseCache_t::teileCache(std::uint64_t gesamt, int threads, std::uint64_t& lader, std::uint64_t& proThread) {
    if (gesamt == 0) {
        lader = proThread = 0;
        return;
    }
    if (threads < 2) {
        lader = MinGroesse;
        proThread = gesamt < 2 * MinGroesse ? MinGroesse : gesamt - MinGroesse;
        return;
    }
    const std::uint64_t t = std::uint64_t(std::min(threads, 32));
    // e is an equal share with three parts left for the loader, f a cap that grows more slowly.
    // 8388608 bytes for 2 threads give e = 1677721 and f = 550247, so each thread gets 550247 and
    // the loader 7288114. With 100000 bytes e = 20000 is below f, and the loader gets 60000.
    const std::uint64_t e = gesamt / (t + 3);
    const std::uint64_t f = gesamt / (10 * t - 3) + 56800;
    proThread = e >= f ? f : std::max(e, MinGroesse);
    const std::uint64_t teil = t * std::min(e, f);
    lader = std::max(gesamt > teil ? gesamt - teil : 0, MinGroesse);
}

// Victim: the oldest among the chain tails of the next seven non-empty buckets.
BitbaseKnoten_t* BitbaseCache_t::opfer(std::uint64_t hash) {
    BitbaseKnoten_t* bester = nullptr;
    std::uint64_t besterEimer = 0;
    std::uint32_t besterAlter = 0;
    int besucht = 0;
    // Runs only when the free list is empty, so the nodes all hang in buckets and non-empty ones
    // exist. In a small table the mask wraps and a bucket may be visited more than once.
    for (std::uint64_t j = 1; besucht < 7; ++j) {
        const std::uint64_t e = (hash + j) & (eimerzahl_ - 1);
        BitbaseKnoten_t* k = eimer_[e];
        if (!k)
            continue;
        ++besucht;
        // Hits and loads put a node at the front of its chain, so the tail is the least recently
        // used of its bucket.
        while (k->naechster)
            k = k->naechster;
        // The unsigned difference stays right when the counter wraps: stamp 0xfffffff0 and counter
        // 0x10 give age 0x20.
        const std::uint32_t alter = zugriffe_ - k->stempel;
        if (!bester || alter > besterAlter)
            bester = k, besterEimer = e, besterAlter = alter;
    }
    BitbaseKnoten_t** p = &eimer_[besterEimer];
    while (*p != bester)
        p = &(*p)->naechster;
    *p = nullptr;
    return bester;
}

int BitbaseCache_t::liesBit(const char* name, std::uint64_t index, bool nurCache) {
    if (!eimer_)
        return -1;
    // index counts bits. Index 10000 lies in byte 1250, which gives key 1024, byte 226 of the
    // block and bit 0; the hash uses block number 10000 >> 12 = 2.
    const std::uint64_t schluessel = (index >> 3) & ~std::uint64_t(BitbaseBlockBytes - 1);
    const std::uint64_t hash = streuwert(name, index >> 12);
    BitbaseKnoten_t** anfang = &eimer_[hash & (eimerzahl_ - 1)];
    const int bit = int(index & 7);
    const std::uint64_t byte = (index >> 3) - schluessel;
    for (BitbaseKnoten_t **p = anfang, *k; (k = *p); p = &k->naechster) {
        if (k->schluessel != schluessel || std::strncmp(k->name, name, 7) != 0)
            continue;
        // A hit moves to the front, which keeps the chain ordered by last use, as opfer needs.
        if (p != anfang) {
            *p = k->naechster;
            k->naechster = *anfang;
            *anfang = k;
        }
        k->stempel = ++zugriffe_;
        return (k->daten[byte] >> bit) & 1;
    }
    if (nurCache)
        return -1;
    BitbaseKnoten_t* k = frei_;
    if (k)
        frei_ = k->naechster;
    else
        k = opfer(hash);
    std::memset(k->name, 0, sizeof k->name);
    std::strncpy(k->name, name, 7);
    k->schluessel = schluessel;
    k->naechster = nullptr;
    // The node is in no chain while it loads. After a failure it goes to the free list, so partly
    // filled data cannot be found by a later lookup.
    if (!lader_->ladeBlock(*k)) {
        k->naechster = frei_;
        frei_ = k;
        return -1;
    }
    k->naechster = *anfang;
    *anfang = k;
    k->stempel = ++zugriffe_;
    return (k->daten[byte] >> bit) & 1;
}

bool BitbaseCache_t::ladeBlock(BitbaseKnoten_t& knoten) {
    std::FILE* f = nullptr;
    for (std::size_t von = 0; !f && von <= pfad_.size();) {
        std::size_t bis = pfad_.find(':', von);
        if (bis == std::string::npos)
            bis = pfad_.size();
        const std::string datei = pfad_.substr(von, bis - von) + "/" + knoten.name + ".qbb";
        f = std::fopen(datei.c_str(), "rb");
        von = bis + 1;
    }
    if (!f) {
        // A missing table of n pieces lowers the limit to n and never raises it. A failed exchange
        // reloads alt, so the loop ends once another thread has stored n or less.
        const int steine = int(std::strlen(knoten.name)) - 1;
        int alt = maxSteine.load(std::memory_order_relaxed);
        while (steine < alt && !maxSteine.compare_exchange_weak(alt, steine, std::memory_order_relaxed)) {
        }
        return false;
    }
    // A block counts as read only when all its bytes were read: a short read
    // (truncated file, a directory) must not serve stale bytes as bits.
    std::uint8_t eintrag[BitbaseEintragBytes];
    const std::uint64_t block = knoten.schluessel / BitbaseBlockBytes;
    bool gut = std::fseek(f, long(block * BitbaseEintragBytes), SEEK_SET) == 0 && liesGanz(f, eintrag, sizeof eintrag);
    // schreibeBitbase marks a block of 512 equal bytes this way and keeps real offsets below
    // 0xffffff00, so the two kinds of entry cannot be confused.
    if (gut && eintrag[1] == 0xff && eintrag[2] == 0xff && eintrag[3] == 0xff) {
        std::memset(knoten.daten, eintrag[0], BitbaseBlockBytes);
    } else if (gut) {
        const std::uint32_t offset = std::uint32_t(eintrag[0]) | std::uint32_t(eintrag[1]) << 8 |
                                     std::uint32_t(eintrag[2]) << 16 | std::uint32_t(eintrag[3]) << 24;
        const int n = leseLaenge(eintrag[4]);
        std::uint8_t roh[BitbaseBlockBytes];
        gut = n > 0 && std::fseek(f, long(offset), SEEK_SET) == 0 && liesGanz(f, roh, std::size_t(n));
        if (gut && eintrag[4] == 0)
            std::memcpy(knoten.daten, roh, BitbaseBlockBytes);
        else if (gut)
            gut = dekodiereBlock(roh, std::size_t(n), knoten.daten);
    }
    std::fclose(f);
    return gut;
}

int BitbaseCache_t::sondiere(const int* typen0, const int* typen1, const int* felder0, const int* felder1, int amZug,
                             int epFeld, bool nurCache, int& ergebnis) {
    if (!eimer_)
        return 0;
    BitbaseStellung_t b;
    if (!ausListen(b, typen0, typen1, felder0, felder1, amZug, epFeld))
        return 0;
    const int erstes = liesBit(b.name, index(b), nurCache);
    if (erstes < 0)
        return 0;
    int antwort = 1;
    if (erstes == 0) {
        // Whether black wins: the colour-mirrored position in the mirrored name.
        int f0[BitbaseMaxSteine + 1], f1[BitbaseMaxSteine + 1];
        // XOR 56 flips the rank and keeps the file: square 12 becomes 52.
        for (int j = 0; typen0[j] >= 1 && j < BitbaseMaxSteine; ++j)
            f0[j] = felder0[j] ^ 56;
        for (int j = 0; typen1[j] >= 1 && j < BitbaseMaxSteine; ++j)
            f1[j] = felder1[j] ^ 56;
        BitbaseStellung_t g;
        // An epFeld of 0 means none and has to stay 0; flipped it would become square 56.
        if (!ausListen(g, typen1, typen0, f1, f0, 1 - amZug, epFeld > 0 ? epFeld ^ 56 : 0))
            return 0;
        const int zweites = liesBit(g.name, index(g), nurCache);
        if (zweites < 0)
            return 0;
        antwort = -zweites;
    }
    ergebnis = antwort;
    treffer.store(treffer.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return 1;
}

int BitbaseCache_t::sondiere(const Stellung_t& s, bool nurCache, int& ergebnis) {
    int typen[2][BitbaseMaxSteine + 1], felder[2][BitbaseMaxSteine + 1];
    // Keeps the arrays below in bounds: at most BitbaseMaxSteine entries a side plus the closing
    // 0.
    if (s.farbe[0].anzahl[0] + s.farbe[1].anzahl[0] > BitbaseMaxSteine)
        return 0;
    for (int f = 0; f < 2; ++f) {
        const Farbblock_t& fb = s.farbe[f];
        int n = 0;
        for (int typ : {Koenig, Dame, Turm, Laeufer, Springer, Bauer})
            for (int j = 0; j < fb.anzahl[typ]; ++j) {
                typen[f][n] = typ;
                felder[f][n++] = fb.liste[typ - 1][j];
            }
        typen[f][n] = 0;
    }
    return sondiere(typen[0], typen[1], felder[0], felder[1], s.amZug, s.epFeld, nurCache, ergebnis);
}
