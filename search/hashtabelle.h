#pragma once
// The transposition table: score, bound, depth, best move and two search hints
// per position, keyed by the 64-bit hash key.
//
// Owned by the main searcher; shared by all search threads without a lock.
// Key and data word are two separate relaxed 64-bit atomics: a reader may see
// the key of one position with the data of another (a torn entry). The search
// accepts that: a table move is only played when the node generated it, and a
// score is used as read. Relaxed atomics make the race defined behaviour and
// compile to plain loads and stores.
#include <atomic>
#include <cstddef>
#include <cstdint>

// Unpacked view of an entry. Bound and threat keep their bit positions, so
// packing is a plain OR.
struct HashInfo_t {
    std::int32_t wert = 0;       // score, side to move's view
    std::int32_t tiefe = 0;      // remaining depth in half-plies
    std::int32_t pvAbstand = 0;  // plies since the last open-window node
    std::int32_t grenze = 0;     // HashOben, HashUnten or HashExakt
    std::int32_t zug = 0;        // 16-bit move, 0 = none
    std::int32_t drohung = 0;    // 0 or HashDrohung
};

constexpr std::int32_t HashOben = 0;         // upper bound: no move reached alpha
constexpr std::int32_t HashUnten = 0x2000;   // lower bound: fail high
constexpr std::int32_t HashExakt = 0x4000;
constexpr std::int32_t HashNichtSpeichern = 0x6000;  // never stored
constexpr std::int32_t HashDrohung = 0x800;  // the null move showed that the opponent mates

// Data word:
//   bits  0-3  generation          bits 15-27 depth (half-plies)
//   bits  4-10 127 - PV distance   bits 28-43 move
//   bit  11    threat              bits 44-63 score + 250000 (mate-adjusted)
//   bit  12    always 0
//   bits 13-14 bound
struct Hasheintrag_t {
    std::atomic<std::uint64_t> schluessel{0};  // 0: empty
    std::atomic<std::uint64_t> daten{0};
};
static_assert(sizeof(Hasheintrag_t) == 16);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Half the physical memory: a larger table (or perft table) counts as a
// failed allocation. With overcommit the allocation itself rarely fails, and
// memory the machine cannot back kills the process once it is touched.
std::size_t speicherGrenze();

class Hashtabelle_t {
public:
    explicit Hashtabelle_t(std::size_t bytes = 0);
    ~Hashtabelle_t();
    Hashtabelle_t(const Hashtabelle_t&) = delete;
    Hashtabelle_t& operator=(const Hashtabelle_t&) = delete;

    // Keeps the contents when `bytes` equals the last request; else a new,
    // empty table with generation 1 (without storage when even 16001 bytes
    // fail) and true.
    bool setzeGroesse(std::size_t bytes);
    void leere();
    // Generations run through 1..15: never 0, the generation of an empty
    // entry, so empty entries neither count as used nor look current.
    void neueSuche() { alter_ = alter_ % 15 + 1; }

    [[nodiscard]] bool lies(std::uint64_t key, int ply, HashInfo_t& info);
    void schreibe(std::uint64_t key, int ply, const HashInfo_t& info);

    // Per mille of sampled entries of the current generation; 0 without storage.
    [[nodiscard]] int fuellgrad() const;

    bool hatSpeicher() const { return eintraege_ != nullptr; }
    std::size_t eintragAnzahl() const { return eintraege_ ? indexBereich_ + 4 : 0; }
    std::uint64_t indexBereich() const { return indexBereich_; }
    int alter() const { return alter_; }
    // The entry at an index, for tests.
    const Hasheintrag_t& eintrag(std::size_t i) const { return eintraege_[i]; }
    std::size_t bucketStart(std::uint64_t key) const { return std::size_t(((key >> 32) * indexBereich_) >> 32); }

private:
    void gibFrei();

    Hasheintrag_t* eintraege_ = nullptr;  // mapped pages, `bytes_` long
    std::size_t bytes_ = 0;
    std::uint64_t indexBereich_ = 0;  // entries - 4: the distinct bucket starts
    std::size_t groesse_ = 0;         // bytes last requested
    int alter_ = 0;                   // generation 1..15 (0 only before the first sizing); written only between searches
};
