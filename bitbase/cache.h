#pragma once
// Bitbase probing: BitbaseCache_t keeps recently used 512-byte blocks of the
// .qbb files in a hash table with least-recently-used replacement.
//
// Ownership for the search: the search driver owns one loader cache; each
// searcher thread owns one BitbaseCache_t whose loader is that shared cache
// (the main searcher may use the loader itself). A thread probes only its own
// cache, so probes take no lock. Only misses reach the loader's ladeBlock,
// which may run on several threads at once: it reads the loader's search path
// (set only between searches) and may lower the loader's maxSteine (atomic);
// the block goes into the calling cache's node. At the start of each search:
//
//     std::uint64_t lader, proThread;
//     BitbaseCache_t::teileCache(megabytes << 20, threads, lader, proThread);
//     laderCache.setzePfad(pfad);  laderCache.setzeGroesse(lader);
//     threadCache.setzePfad(pfad); threadCache.setzeGroesse(proThread);
//     // a new thread: std::make_unique<BitbaseCache_t>(proThread, &laderCache)
//
// and per node (white = side 0): `int e; if (cache.sondiere(stellung, false,
// e))` gives e = +1 white wins, -1 black wins, 0 neither; `treffer` counts
// the answers ("tbhits"), `maxSteine` the largest piece count worth probing.
#include <atomic>
#include <cstdint>
#include <string>

#include "bitbase/codec.h"

struct Stellung_t;

// One cached block. Owned by the pool of the cache whose table links it.
struct BitbaseKnoten_t {
    std::uint64_t schluessel;    // byte offset of the block in the uncompressed table
    BitbaseKnoten_t* naechster;  // chain of the bucket, or the free list
    std::uint32_t stempel;       // access counter at the last use
    char name[8];                // bitbase name, zero padded
    std::uint8_t daten[BitbaseBlockBytes];
};

class BitbaseCache_t {
public:
    // A size of 0 gives a cache that answers nothing. `lader` serves the
    // misses (nullptr: this cache loads for itself) and must outlive it.
    explicit BitbaseCache_t(std::uint64_t bytes, BitbaseCache_t* lader = nullptr);
    virtual ~BitbaseCache_t();
    BitbaseCache_t(const BitbaseCache_t&) = delete;
    BitbaseCache_t& operator=(const BitbaseCache_t&) = delete;

    // Fills the node's data from the file named by its name and key, looked
    // for along the search path. Any missing, short or corrupt read fails.
    [[nodiscard]] virtual bool ladeBlock(BitbaseKnoten_t& knoten);

    // Types and squares of white (side 0) and black in name order (king,
    // queens, rooks, bishops, knights, pawns; types ended by 0). Returns 1 and
    // sets ergebnis (+1 white wins, -1 black wins, 0 neither) when both
    // orientations' bits were available; else 0. nurCache: never read files.
    [[nodiscard]] virtual int sondiere(const int* typen0, const int* typen1, const int* felder0,
                                       const int* felder1, int amZug, int epFeld, bool nurCache, int& ergebnis);
    // The same for a board position (at most six pieces, else 0).
    [[nodiscard]] int sondiere(const Stellung_t& s, bool nurCache, int& ergebnis);

    // 1 win bit, 0 no win, -1 not available.
    [[nodiscard]] int liesBit(const char* name, std::uint64_t index, bool nurCache);

    void setzeGroesse(std::uint64_t bytes);  // unchanged size keeps the blocks
    void setzePfad(const char* pfad);        // directories separated by ':'
    std::uint64_t groesse() const { return konfiguriert_; }
    int knotenzahl() const { return knotenzahl_; }

    // Split of BitbaseCache megabytes * 2^20 bytes among the loader and
    // `threads` searcher caches.
    static void teileCache(std::uint64_t gesamt, int threads, std::uint64_t& lader, std::uint64_t& proThread);

    // Answered probes. Counted by the owning thread, read by the main searcher
    // for "tbhits" while workers count (relaxed), reset between searches.
    std::atomic<std::uint64_t> treffer{0};
    std::atomic<int> maxSteine{0};   // largest piece count the search probes

private:
    void gibFrei();
    BitbaseKnoten_t* opfer(std::uint64_t hash);

    BitbaseKnoten_t** eimer_ = nullptr;  // bucket chains; null at size 0
    BitbaseKnoten_t* pool_ = nullptr;
    BitbaseKnoten_t* frei_ = nullptr;
    std::uint64_t konfiguriert_ = 0;
    std::uint64_t eimerzahl_ = 0;       // power of two
    int knotenzahl_ = 0;
    // Unsigned: ages are taken modulo 2^32, long creations make more than
    // 2^31 accesses.
    std::uint32_t zugriffe_ = 0;
    std::string pfad_ = ".";
    BitbaseCache_t* lader_;
};
