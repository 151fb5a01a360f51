// Retrograde creation. Iteration 0 marks every index: no position (0),
// decided from smaller bitbases or by mate (1, 3), undecided (2). Then new
// wins are propagated to their predecessors through un-moves (in sweeps
// over the table that may evaluate the undecided positions instead, see
// `fegeAus`), and scans over the undecided indices repeat until a scan
// finds no new win where wins were dropped or both sides have pawns. The
// result is the least fixpoint of the win rule, whatever the order of the
// work, so the single- and multi-threaded runs write identical files.
#include "bitbase/erzeugung.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "bitbase/cache.h"
#include "bitbase/codec.h"
#include "board/angriffe.h"

namespace {

constexpr std::uint64_t Bereichsgroesse = 131072;  // indices per work item
constexpr int MaxThreads = 32;                     // one sub-bitbase cache slot each
constexpr int BitbaseMaxZuegeEinesSteins = 28;     // a queen's
// The successor counts take N / 2 bytes beside the N / 4 of the states:
// every five-piece name, no six-piece one.
constexpr std::uint64_t MaxZaehlerBytes = std::uint64_t(1) << 31;
constexpr std::int8_t ZaehlerNeu = 0;      // no successor has become a win yet
constexpr std::int8_t ZaehlerEinmal = -1;  // one has: its moves were looked at
constexpr std::int8_t ZaehlerAus = -2;     // look at the moves on every new win

bool da(const BitbaseStein_t& s) { return s.typ <= BitbaseAbwesend; }
int letzteZeile(int seite) { return seite == 0 ? 0 : 7; }

// A pawn in `slot` on its side's last row: it has just moved there and is
// promoted by the marking.
bool aufLetzterZeile(const BitbaseStellung_t& b, int slot) {
    return b.steine[slot].typ == Bauer && (b.steine[slot].feld >> 3) == letzteZeile(b.seite(slot));
}

Bitboard belegung(const BitbaseStellung_t& b, int seite) {
    Bitboard bb = 0;
    for (int i = b.bereich[seite]; i < b.bereich[seite + 1]; ++i)
        if (da(b.steine[i]))
            bb |= bit(b.steine[i].feld);
    return bb;
}

Bitboard angriffe(int typ, int seite, int feld, Bitboard belegt) {
    switch (typ) {
    case Bauer: return bauerAngriffe(seite, feld);
    case Springer: return springerAngriffe(feld);
    case Laeufer: return laeuferAngriffe(feld, belegt);
    case Turm: return turmAngriffe(feld, belegt);
    case Dame: return dameAngriffe(feld, belegt);
    default: return koenigAngriffe(feld);
    }
}

// Is square `feld` attacked by a present piece of `seite`?
bool angegriffen(const BitbaseStellung_t& b, int seite, int feld, Bitboard belegt) {
    for (int i = b.bereich[seite]; i < b.bereich[seite + 1]; ++i) {
        const BitbaseStein_t& s = b.steine[i];
        if (da(s) && (angriffe(s.typ, seite, s.feld, belegt) & bit(feld)))
            return true;
    }
    return false;
}

bool koenigAngegriffen(const BitbaseStellung_t& b, int seite) {
    return angegriffen(b, 1 - seite, b.steine[b.bereich[seite]].feld, belegung(b, 0) | belegung(b, 1));
}

// Collects the squares of the present pieces but slot `ohne` (-1: none) in
// `belegt`; false where two share a square or a pawn stands where no
// position has one: on its first row, on its last with its own side to
// move, or a second one on its last.
bool steineMoeglich(const BitbaseStellung_t& b, int ohne, Bitboard& belegt) {
    belegt = 0;
    int aufLetzter = 0;
    for (int i = 0; i < b.steinzahl(); ++i) {
        const BitbaseStein_t& s = b.steine[i];
        if (i == ohne || !da(s))
            continue;
        if (belegt & bit(s.feld))
            return false;
        belegt |= bit(s.feld);
        if (s.typ == Bauer) {
            const int seite = b.seite(i), zeile = s.feld >> 3;
            if (zeile == letzteZeile(1 - seite))
                return false;
            if (zeile == letzteZeile(seite) && (seite == b.amZug || ++aufLetzter > 1))
                return false;
        }
    }
    return true;
}

// State table: 2 bits per index, four per byte. Bytes are changed with a
// compare-and-swap so that threads writing neighbours of one byte keep each
// other's changes; states only move from 2 to 1 or 3 after iteration 0.
struct Zustaende_t {
    std::vector<std::uint8_t> bytes;

    int lies(std::uint64_t i) const {
        const std::uint8_t v = std::atomic_ref<const std::uint8_t>(bytes[i >> 2]).load(std::memory_order_relaxed);
        return (v >> (2 * (i & 3))) & 3;
    }
    // The states of the 32 indices from `i` (a multiple of 32) as one word,
    // 2 bits each, read without atomics: by the sweep that owns them, or for
    // a count.
    std::uint64_t wort(std::uint64_t i) const {
        std::uint64_t x;
        std::memcpy(&x, bytes.data() + i / 4, 8);
        return x;
    }
    // In such a word: the high bit of each undecided state (2, the only one
    // with the high bit alone), the low bit of each win (3).
    static std::uint64_t unentschiedene(std::uint64_t x) { return x & ~(x << 1) & 0xAAAAAAAAAAAAAAAAull; }
    static std::uint64_t gewonnene(std::uint64_t x) { return x & x >> 1 & 0x5555555555555555ull; }
    // Starts loading the byte of index i into the cache.
    void holeVor(std::uint64_t i) const { __builtin_prefetch(bytes.data() + (i >> 2)); }
    // Sets state z where the state was `von`; false if another thread was first.
    bool wechsle(std::uint64_t i, int von, int z) {
        std::atomic_ref<std::uint8_t> r(bytes[i >> 2]);
        const int s = 2 * int(i & 3);
        std::uint8_t alt = r.load(std::memory_order_relaxed);
        for (;;) {
            if (((alt >> s) & 3) != von)
                return false;
            const std::uint8_t neu = std::uint8_t((alt & ~(3 << s)) | (z << s));
            if (r.compare_exchange_weak(alt, neu, std::memory_order_relaxed))
                return true;
        }
    }
};

// Ring buffer of indices of new wins. A full queue refuses a push; a later
// scan finds the predecessors that were not propagated. The propagation takes
// the newest entry first, depth first, which keeps the buffer far smaller
// than the frontier of a breadth-first pass; handing entries on to the shared
// queue takes the oldest.
class Warteschlange_t {
public:
    explicit Warteschlange_t(std::uint64_t kapazitaet) : daten_(kapazitaet), maske_(kapazitaet - 1) {}
    bool schiebe(std::uint64_t i) {
        if (ende_ - anfang_ == daten_.size())
            return false;
        daten_[ende_++ & maske_] = i;
        return true;
    }
    std::uint64_t nimm() { return daten_[anfang_++ & maske_]; }          // the oldest
    std::uint64_t nimmNeuestes() { return daten_[--ende_ & maske_]; }  // the newest
    bool leer() const { return anfang_ == ende_; }
    bool voll() const { return ende_ - anfang_ == daten_.size(); }
    std::uint64_t groesse() const { return ende_ - anfang_; }
    std::uint64_t frei() const { return daten_.size() - groesse(); }

private:
    std::vector<std::uint64_t> daten_;
    std::uint64_t maske_, anfang_ = 0, ende_ = 0;
};

// The smallest power of two above N >> 11 | N >> 12, but at least 2^20
// entries (8 MB): with fewer, small tables drop most pushes and pay for it
// with extra full scans.
std::uint64_t queueKapazitaet(std::uint64_t n) {
    std::uint64_t x = n >> 11 | n >> 12;
    for (int s = 1; s < 64; s <<= 1)
        x |= x >> s;
    return std::max<std::uint64_t>(x + 1, 1u << 20);
}

// The memory of the successor counts and the waiting wins: pages fresh from
// the kernel, which are zero, asked for as 2 MB pages. A new element is not
// written, so the kernel zeroes a page where a thread first touches it, and
// not at all where nothing does (most of the counts' pages where they are
// given up in the first round, as in KTKTB).
template <typename T>
struct Seitenspeicher_t {
    using value_type = T;
    Seitenspeicher_t() = default;
    template <typename U>
    Seitenspeicher_t(const Seitenspeicher_t<U>&) {}
    T* allocate(std::size_t n) {
        void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, n * sizeof(T), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) { munmap(p, n * sizeof(T)); }
    template <typename U>
    void construct(U*) {}  // zero already
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const Seitenspeicher_t<U>&) const { return true; }
};
template <typename T>
using Seitenvektor_t = std::vector<T, Seitenspeicher_t<T>>;

// Everything the work of one thread needs: shared table and name, its own
// queue and sub-bitbase cache.
struct Gemeinsam_t {
    BitbaseStellung_t basis;
    IndexStellen_t stellen;  // of basis's name
    Zustaende_t zustaende;
    std::mutex sperre;  // guards `geteilt` and `fehler` output order
    std::unique_ptr<Warteschlange_t> geteilt;  // shared queue (multi-threaded overflow)
    std::atomic<bool> fehler{false};
    // A new win was dropped by a full queue since the flag was last cleared:
    // its predecessors wait for the next scan.
    std::atomic<bool> verloren{false};
    // No pawns on both sides, so no en-passant rights: every position that
    // reaches a win by a move is found by taking the move back, captures
    // included, and the wins need no scans (see `ruecklauf`).
    bool ohneScan = false;
    std::uint64_t queue = 0;  // entries of each queue, a power of two; 0: queueKapazitaet
    // Where ohneScan holds and the table is not too large: per position of
    // side 1 to move, how many of its distinct successors are still to
    // become wins (above 0; see `zaehleAb`), or ZaehlerNeu, ZaehlerEinmal,
    // ZaehlerAus. Shared by all threads, each byte changed by
    // compare-and-swap; indexed by `zaehlerPlatz`.
    Seitenvektor_t<std::int8_t> zaehler;
    // Where the counts are kept (and no `queue` is given): a bit per index,
    // set for a win whose predecessors are still to be looked at, N / 8
    // bytes. The sweeps of `fegeAus` take them in index order, so that the
    // predecessors of neighbouring wins share cache lines, and none is ever
    // dropped; else the queues hold the wins. Shared, each word changed
    // atomically.
    Seitenvektor_t<std::uint64_t> offen;

    std::uint64_t zaehlerPlatz(std::uint64_t i) const {
        const int a = stellen.amZugStelle;
        return (i >> (a + 1)) << a | (i & ((std::uint64_t(1) << a) - 1));
    }
};

// Which short way a position's steps take to their indices: the symmetry
// fixed (indexNachSchritt) or side 0's king on the diagonal
// (indexNachSchrittDiagonal); neither: the steps are made.
struct Kurzweg_t {
    bool fest = false, diagonal = false;
    Diagonale_t d;

    Kurzweg_t(const IndexStellen_t& st, const BitbaseStellung_t& b) : fest(symmetrieFest(b)) {
        if (!fest && aufDiagonale(st, b)) {
            diagonal = true;
            d = diagonalFelder(st, b);
        }
    }
    bool kurz() const { return fest || diagonal; }
    // The index after the step of `slot` to the empty square `nach`, or KeinKurzerIndex.
    std::uint64_t index(const IndexStellen_t& st, const BitbaseStellung_t& b, std::uint64_t i, int slot,
                        int nach) const {
        return fest ? indexNachSchritt(st, b, i, slot, nach)
                    : diagonal ? indexNachSchrittDiagonal(st, b, d, slot, nach) : KeinKurzerIndex;
    }
};

class Arbeiter_t {
public:
    Arbeiter_t(Gemeinsam_t& g, std::uint64_t queue, std::uint64_t cacheBytes)
        : g_(g), lokal_(queue), cacheBytes_(cacheBytes) {}

    // Iteration 0 over [anfang, ende). False on a missing smaller bitbase.
    bool markiere(std::uint64_t anfang, std::uint64_t ende);
    bool markiere64(BitbaseStellung_t& b, std::uint64_t anfang, int l);
    // Evaluates every undecided index in [anfang, ende), propagating each new win.
    std::uint64_t durchsuche(std::uint64_t anfang, std::uint64_t ende);
    // Takes back the moves into the wins of the marking in [anfang, ende).
    std::uint64_t ruecklauf(std::uint64_t anfang, std::uint64_t ende);
    std::uint64_t propagiere();
    // Looks at the predecessors of the wins of `seite` to move marked in
    // `offen` in [anfang, ende) (multiples of 64), and clears the marks.
    std::uint64_t fege(std::uint64_t anfang, std::uint64_t ende, int seite);
    // Marks every win in [anfang, ende) (multiples of 64) in `offen`: after
    // the marking, the captures, promotions and mates.
    void saee(std::uint64_t anfang, std::uint64_t ende);
    // Evaluates the undecided positions of `seite` to move in [anfang, ende)
    // (multiples of 64) and clears the marks of the other side's wins there;
    // `offen` adds the count of those left undecided.
    std::uint64_t ziehe(std::uint64_t anfang, std::uint64_t ende, int seite, std::uint64_t& offen);
    Warteschlange_t& lokal() { return lokal_; }
    void schiebe(std::uint64_t i);
    void gibAb();  // all local entries to the shared queue, as far as they fit

private:
    std::uint64_t indexNach(const BitbaseStellung_t& b, std::uint64_t i, const BitbaseZug_t& z) const;
    std::uint64_t schrittIndex(BitbaseStellung_t& b, std::uint64_t i, const Kurzweg_t& k, int slot, int nach,
                               Bitboard gegner) const;
    int bewerte(BitbaseStellung_t& b, std::uint64_t i);
    bool zaehleAb(BitbaseStellung_t& b, const BitbaseZug_t& z, std::uint64_t v);
    bool gezaehlt(std::uint64_t i) const;
    int nachfolger(BitbaseStellung_t& b, std::uint64_t i, std::uint64_t* v);
    std::uint64_t vorgaenger(BitbaseStellung_t& b, std::uint64_t i, const BitbaseZug_t* z, int n);
    int umwandlung(const BitbaseStellung_t& b, int slot);
    int anfangsZustand(BitbaseStellung_t& b, int schach);
    int unterBit(const BitbaseStellung_t& b);
    bool fehlerBeimLesen();  // reports a smaller bitbase that cannot be read

    Gemeinsam_t& g_;
    Warteschlange_t lokal_;
    std::uint64_t cacheBytes_;
    std::unique_ptr<BitbaseCache_t> cache_;  // smaller bitbases, created on first use
};

void Arbeiter_t::schiebe(std::uint64_t i) {
    // Between a new win and the look at its predecessors' other moves: of
    // two threads that each make one of a position's last two moves a win,
    // at least one sees the other's.
    if (g_.geteilt)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!g_.offen.empty()) {
        const std::uint64_t b = std::uint64_t(1) << (i & 63);
        if (g_.geteilt)
            std::atomic_ref<std::uint64_t>(g_.offen[i >> 6]).fetch_or(b, std::memory_order_relaxed);
        else
            g_.offen[i >> 6] |= b;
        return;
    }
    if (lokal_.voll() && g_.geteilt) {
        // Keep the 4096 most recent entries, hand the older ones on.
        std::lock_guard<std::mutex> l(g_.sperre);
        while (lokal_.groesse() > 4096 && !g_.geteilt->voll())
            g_.geteilt->schiebe(lokal_.nimm());
    }
    if (!lokal_.schiebe(i))
        g_.verloren.store(true, std::memory_order_relaxed);
}

void Arbeiter_t::gibAb() {
    if (!g_.geteilt)
        return;
    std::lock_guard<std::mutex> l(g_.sperre);
    while (!lokal_.leer() && !g_.geteilt->voll())
        g_.geteilt->schiebe(lokal_.nimm());
    if (!lokal_.leer())
        g_.verloren.store(true, std::memory_order_relaxed);
    while (!lokal_.leer())
        lokal_.nimm();
}

// Bit of the present pieces in their smaller bitbase: 1, 0, or -1 missing.
int Arbeiter_t::unterBit(const BitbaseStellung_t& b) {
    int typen[2][BitbaseMaxSteine + 1], felder[2][BitbaseMaxSteine + 1];
    for (int s = 0; s < 2; ++s) {
        int n = 0;
        for (int i = b.bereich[s]; i < b.bereich[s + 1]; ++i)
            if (da(b.steine[i]))
                typen[s][n] = b.steine[i].typ, felder[s][n++] = b.steine[i].feld;
        typen[s][n] = 0;
        // Name order: king, then queen .. pawn (a promoted piece moves up).
        for (int x = 1; x < n; ++x)
            for (int y = x; y > 1 && typen[s][y] > typen[s][y - 1]; --y) {
                std::swap(typen[s][y], typen[s][y - 1]);
                std::swap(felder[s][y], felder[s][y - 1]);
            }
    }
    if (typen[0][1] == 0)
        return 0;  // side 0 a bare king never wins; no file needed
    BitbaseStellung_t u;
    if (!ausListen(u, typen[0], typen[1], felder[0], felder[1], b.amZug, b.epFeld >= 0 ? b.epFeld : 0))
        return -1;
    if (!cache_)
        cache_ = std::make_unique<BitbaseCache_t>(cacheBytes_);
    return cache_->liesBit(u.name, index(u), false);
}

// State of a position whose pawn has just reached its last row, from the
// promotions' bitbases: 3 or 1, 0 when no promotion is legal, -1 when a
// bitbase it needs cannot be read (a missing file must not pass for a loss).
int Arbeiter_t::umwandlung(const BitbaseStellung_t& b, int slot) {
    const int seite = b.seite(slot);
    bool gewinn = false, keinGewinn = false;
    for (int typ : {Dame, Turm, Laeufer, Springer}) {
        BitbaseStellung_t c = b;
        c.steine[slot].typ = typ;
        if (!istLegal(c))
            continue;
        const int w = unterBit(c);
        if (w < 0)
            return -1;
        if (w == 1)
            gewinn = true;
        else
            keinGewinn = true;
        if (seite == 0 && gewinn)
            return 3;
        if (seite == 1 && keinGewinn)
            return 1;
    }
    return gewinn ? 3 : keinGewinn ? 1 : 0;
}

bool ungenuegend(const BitbaseStellung_t& b) {
    int leichte = 0;
    Bitboard laeufer = 0;
    bool nurLaeufer = true;
    for (int i = 0; i < b.steinzahl(); ++i) {
        const BitbaseStein_t& s = b.steine[i];
        if (!da(s) || s.typ == Koenig)
            continue;
        if (s.typ == Bauer || s.typ == Turm || s.typ == Dame)
            return false;
        ++leichte;
        if (s.typ == Laeufer)
            laeufer |= bit(s.feld);
        else
            nurLaeufer = false;
    }
    return leichte <= 1 ||
           (nurLaeufer && ((laeufer & HelleFelder) == 0 || (laeufer & ~HelleFelder) == 0));
}

// The forward moves of the present piece in `slot` of the side to move.
int zuegeEinesSteins(const BitbaseStellung_t& b, int slot, Bitboard eigen, Bitboard gegner, BitbaseZug_t* zuege) {
    const int s = b.amZug;
    const Bitboard belegt = eigen | gegner;
    const BitbaseStein_t& st = b.steine[slot];
    int n = 0;
    auto neu = [&](int nach, int ep) {
        zuege[n++] = {std::uint8_t(st.feld), std::uint8_t(nach), std::uint8_t(slot), std::int8_t(ep), -1,
                      0, b.epFeld, std::int8_t(b.amZug)};
    };
    if (st.typ == Bauer) {
        const int zeile = st.feld >> 3;
        if (zeile == letzteZeile(s))
            return 0;
        const int vor = s == 0 ? -8 : 8;
        const int t = st.feld + vor;
        if (!(belegt & bit(t))) {
            neu(t, -1);
            if (zeile == (s == 0 ? 6 : 1) && !(belegt & bit(t + vor)))
                neu(t + vor, t);
        }
        Bitboard ziele = gegner;
        if (b.epFeld >= 0)
            ziele |= bit(b.epFeld);
        for (Bitboard z = bauerAngriffe(s, st.feld) & ziele; z; z &= z - 1)
            neu(bits::lsb(z), -1);
        return n;
    }
    for (Bitboard z = angriffe(st.typ, s, st.feld, belegt) & ~eigen; z; z &= z - 1)
        neu(bits::lsb(z), -1);
    return n;
}

// The king's steps first, tested without making them: a step is legal where
// no other piece of the opponent attacks its square with the king gone from
// its own. Most checks leave the king a step.
bool hatLegalenZug(BitbaseStellung_t& b) {
    const int s = b.amZug, koenig = b.bereich[s], k = b.steine[koenig].feld;
    const Bitboard eigen = belegung(b, s), belegt = (eigen | belegung(b, 1 - s)) & ~bit(k);
    for (Bitboard ziele = koenigAngriffe(k) & ~eigen; ziele; ziele &= ziele - 1) {
        const int t = bits::lsb(ziele);
        bool frei = true;
        for (int i = b.bereich[1 - s]; i < b.bereich[2 - s] && frei; ++i) {
            const BitbaseStein_t& st = b.steine[i];
            frei = !da(st) || st.feld == t || !(angriffe(st.typ, 1 - s, st.feld, belegt) & bit(t));
        }
        if (frei)
            return true;
    }
    BitbaseZug_t z[BitbaseMaxZuege];
    const int n = erzeugeBitbaseZuege(b, z);
    for (int j = 0; j < n; ++j) {
        if (z[j].slot == koenig)
            continue;
        macheBitbaseZug(b, z[j]);
        const bool legal = !koenigAngegriffen(b, 1 - b.amZug);
        nimmBitbaseZug(b, z[j]);
        if (legal)
            return true;
    }
    return false;
}

bool Arbeiter_t::fehlerBeimLesen() {
    std::lock_guard<std::mutex> l(g_.sperre);
    std::fprintf(stderr, "Fehler in BitPruefen\n");
    g_.fehler = true;
    return false;
}

// State of the legal, canonical position b after the marking's rules (0 to
// 3), or -1 when a smaller bitbase cannot be read. `schach`: whether the side
// to move is in check, -1 not yet known.
int Arbeiter_t::anfangsZustand(BitbaseStellung_t& b, int schach) {
    bool fehlt = false;
    int letzte = -1, aufLetzter = 0;
    for (int s = 1; s < b.steinzahl(); ++s)
        if (aufLetzterZeile(b, s))
            letzte = s, ++aufLetzter;
    for (int s = 1; s < b.steinzahl(); ++s)
        fehlt |= !da(b.steine[s]);
    if (ungenuegend(b))
        return 1;
    if (aufLetzter >= 2)
        return 0;
    if (aufLetzter == 1)
        return umwandlung(b, letzte);
    if ((schach < 0 ? imBitbaseSchach(b) : schach != 0) && !hatLegalenZug(b))
        return b.amZug == 0 ? 1 : 3;
    if (!fehlt)
        return 2;
    bool figur = false;
    for (int s = 1; s < b.bereich[1]; ++s)
        figur |= da(b.steine[s]);
    if (!figur)
        return 1;
    const int w = unterBit(b);
    return w < 0 ? -1 : w ? 3 : 1;
}

// The squares of the piece in `slot` (of type `typ`) from which side `seite`'s present king
// stands attacked, the other pieces of b on their squares (`belegt`, without
// the piece): a line of the opponent's slider to the king is closed only by
// a square between them, and the piece, of the opponent, attacks the king
// from the squares it attacks from the king's square (not a pawn).
Bitboard angriffsFelder(const BitbaseStellung_t& b, int seite, int slot, int typ, Bitboard belegt) {
    const int k = b.steine[b.bereich[seite]].feld, gegner = 1 - seite;
    Bitboard felder = 0;
    for (int i = b.bereich[gegner]; i < b.bereich[gegner + 1]; ++i) {
        const BitbaseStein_t& s = b.steine[i];
        if (i != slot && da(s) && (angriffe(s.typ, gegner, s.feld, belegt) & bit(k)))
            felder |= ~zwischen(s.feld, k);
    }
    if (b.seite(slot) == gegner)
        felder |= angriffe(typ, gegner, k, belegt);
    return felder;
}

// The slot whose square is the lowest field of the index, where the marking
// can take its 64 squares at once (see markiere64), else -1: a single piece,
// no king and no pawn, and pawns (whose rows the piece cannot change) on one
// side only, so that no index holds an en-passant square.
int letzterEinzelstein(const Gemeinsam_t& g) {
    const BitbaseStellung_t& b = g.basis;
    for (int l = 1; l < b.steinzahl(); ++l)
        if (g.stellen.stelle[l] == 0 && l != b.leitBauer)
            return !b.paar[l] && b.steine[l].typ != Koenig && b.steine[l].typ != Bauer && g.ohneScan ? l : -1;
    return -1;
}

bool Arbeiter_t::markiere(std::uint64_t anfang, std::uint64_t ende) {
    BitbaseStellung_t b = g_.basis;
    const int l = letzterEinzelstein(g_);
    if (l >= 0 && anfang % 64 == 0 && ende % 64 == 0) {
        for (std::uint64_t i = anfang; i < ende; i += 64)
            if (!markiere64(b, i, l))
                return false;
        return true;
    }
    for (std::uint64_t i = anfang; i < ende; ++i) {
        setzeIndex(b, i);
        if (b.ungueltig() || !istLegal(b) || !istKanonisch(b, i))
            continue;  // state 0
        const int zustand = anfangsZustand(b, -1);
        if (zustand < 0)
            return fehlerBeimLesen();
        if (zustand != 0)
            g_.zustaende.wechsle(i, 0, zustand);
        if (zustand == 3 && !g_.ohneScan && std::none_of(b.steine + 1, b.steine + b.steinzahl(), abwesend))
            schiebe(i);
    }
    return true;
}

// The 64 indices from `anfang` on, which differ only in the square of the
// piece in slot `l`, the lowest field (letzterEinzelstein): the other
// pieces are decoded once, and the attacks on both kings are found for all
// its squares at once. Only the square of side 0's king (the piece then
// absent) takes the full way. The 16 state bytes are this range's alone.
bool Arbeiter_t::markiere64(BitbaseStellung_t& b, std::uint64_t anfang, int l) {
    const int typ = g_.basis.steine[l].typ;
    setzeIndex(b, anfang);
    if (b.ungueltig())
        return true;
    b.steine[l].typ = typ + BitbaseAbwesend;
    const int k0 = b.steine[0].feld;
    const BitbaseStein_t& k1 = b.steine[b.bereich[1]];
    if (!da(k1) || k1.feld == k0 || (koenigAngriffe(k0) & bit(k1.feld)))
        return true;  // all state 0
    // As in istLegal, whatever the piece's square.
    Bitboard belegt;
    if (!steineMoeglich(b, l, belegt))
        return true;
    const Bitboard illegal = angriffsFelder(b, 1 - b.amZug, l, typ, belegt) | (belegt & ~bit(k0));
    const Bitboard schach = angriffsFelder(b, b.amZug, l, typ, belegt);
    // The canonical index (index(st, b)) of each square without pawns: side
    // 0's king stands on or below the diagonal, where the smaller of the
    // fields as they are and transposed counts; an absent piece has that
    // king's square.
    const IndexStellen_t& st = g_.stellen;
    const bool diagonal = (k0 >> 3) == (k0 & 7);
    std::uint64_t gerade = 0, quer = 0;
    for (int s = 1; s < l && st.vollstaendig && b.leitBauer < 0; ++s) {
        auto feld = [&](int x) { return abwesend(b.steine[x]) ? k0 : b.steine[x].feld; };
        const int p = st.partner[s];
        if (p < 0) {
            gerade |= std::uint64_t(feld(s)) << st.stelle[s];
            quer |= std::uint64_t(transponiertesFeld(feld(s))) << st.stelle[s];
        } else if (p > s) {
            gerade |= std::uint64_t(paarCode(feld(s), feld(p))) << st.stelle[s];
            quer |= std::uint64_t(paarCode(transponiertesFeld(feld(s)), transponiertesFeld(feld(p)))) << st.stelle[s];
        }
    }
    const std::uint64_t koenig = anfang >> st.amZugStelle << st.amZugStelle;
    // With pawns the present lead pawn fixes the mirror, so the piece's
    // square (side 0's king's where it is absent) is the lowest field as it
    // is, and one index tells for all 64 whether the other fields are
    // canonical (not, say, where another pawn stood on that king's square).
    // An absent lead pawn leaves the mirror to the king: the full test.
    bool bauernKanonisch = false;
    if (b.leitBauer >= 0 && da(b.steine[b.leitBauer])) {
        b.steine[l].typ = typ;
        bauernKanonisch = index(st, b) >> 6 == anfang >> 6;
        b.steine[l].typ = typ + BitbaseAbwesend;
        if (!bauernKanonisch)
            return true;  // all state 0
    }
    auto kanonisch = [&](int q, std::uint64_t i) {
        if (bauernKanonisch)
            return true;
        if (!st.vollstaendig || b.leitBauer >= 0)
            return istKanonisch(b, i);
        const std::uint64_t g = gerade | std::uint64_t(q);
        return (koenig | (diagonal ? std::min(g, quer | std::uint64_t(transponiertesFeld(q))) : g)) == i;
    };
    std::uint8_t bytes[16] = {};
    for (int q = 0; q < 64; ++q) {
        const std::uint64_t i = anfang + std::uint64_t(q);
        int zustand;
        if (q == k0) {
            b.steine[l] = {typ + BitbaseAbwesend, q};
            if (!istLegal(b) || !kanonisch(q, i))
                continue;
            zustand = anfangsZustand(b, -1);
        } else {
            if (illegal & bit(q))
                continue;
            b.steine[l] = {typ, q};
            if (!kanonisch(q, i))
                continue;
            zustand = anfangsZustand(b, int(schach >> q & 1));
        }
        if (zustand < 0)
            return fehlerBeimLesen();
        bytes[q >> 2] |= std::uint8_t(zustand << (2 * (q & 3)));
        if (zustand == 3 && !g_.ohneScan && std::none_of(b.steine + 1, b.steine + b.steinzahl(), abwesend))
            schiebe(i);
    }
    for (int j = 0; j < 16; ++j)
        if (bytes[j])
            std::atomic_ref<std::uint8_t>(g_.zustaende.bytes[anfang / 4 + std::uint64_t(j)])
                .store(bytes[j], std::memory_order_relaxed);
    return true;
}

// Index of b, made from the position of index i by the move or un-move z:
// the short way where z captures nothing and no en-passant square is set
// before or after it.
std::uint64_t Arbeiter_t::indexNach(const BitbaseStellung_t& b, std::uint64_t i, const BitbaseZug_t& z) const {
    return z.geschlagen < 0 && z.epNach < 0 && z.epVor < 0 ? indexNachZug(g_.stellen, b, i, z.slot) : index(g_.stellen, b);
}

// The index after the piece in `slot` of the side to move steps to `nach`
// (b of index i, a piece that is not a pawn, k.kurz()): the short way where
// it is no capture and the symmetry stays, else by making the step; b is
// restored.
inline std::uint64_t Arbeiter_t::schrittIndex(BitbaseStellung_t& b, std::uint64_t i, const Kurzweg_t& k, int slot,
                                              int nach, Bitboard gegner) const {
    if (!(gegner & bit(nach))) {
        const std::uint64_t v = k.index(g_.stellen, b, i, slot, nach);
        if (v != KeinKurzerIndex)
            return v;
    }
    BitbaseZug_t y = {std::uint8_t(b.steine[slot].feld), std::uint8_t(nach), std::uint8_t(slot), -1, -1, 0,
                      b.epFeld, std::int8_t(b.amZug)};
    macheBitbaseZug(b, y);
    const std::uint64_t v = index(g_.stellen, b);
    nimmBitbaseZug(b, y);
    return v;
}

// New state of the undecided position b of index i (1, 2 or 3); b is restored. Side 1 to
// move stays undecided at its first undecided move, even where a later move
// would reach a non-win (1): both leave the position a non-win unless every
// move becomes a win, so the wins found are the same and the work is less.
// The moves are made one piece at a time, since the look often stops at the
// first; where the symmetry holds or side 0's king stands on the diagonal, a
// step's index is found without making it.
int Arbeiter_t::bewerte(BitbaseStellung_t& b, std::uint64_t i) {
    const int seite = b.amZug;
    const Bitboard eigen = belegung(b, seite), gegner = belegung(b, 1 - seite), belegt = eigen | gegner;
    const Kurzweg_t k(g_.stellen, b);
    const bool kurz = k.kurz();
    bool zug = false, offen = false, gewinn = false;
    for (int slot = b.bereich[seite]; slot < b.bereich[seite + 1]; ++slot) {
        const BitbaseStein_t& st = b.steine[slot];
        if (!da(st))
            continue;
        BitbaseZug_t z[BitbaseMaxZuegeEinesSteins];
        int n = 0;
        if (!kurz || st.typ == Bauer)
            n = zuegeEinesSteins(b, slot, eigen, gegner, z);
        Bitboard ziele = kurz && st.typ != Bauer ? angriffe(st.typ, seite, st.feld, belegt) & ~eigen : 0;
        for (int j = 0; j < n || ziele; ++j) {
            std::uint64_t v = KeinKurzerIndex;
            if (ziele) {
                const int nach = bits::lsb(ziele);
                ziele &= ziele - 1;
                v = schrittIndex(b, i, k, slot, nach, gegner);
            } else {
                macheBitbaseZug(b, z[j]);
                v = indexNach(b, i, z[j]);
                nimmBitbaseZug(b, z[j]);
            }
            zug = true;
            const int s = g_.zustaende.lies(v);
            if (seite == 0 && s == 3)
                return 3;
            if (seite == 1 && s == 1)
                return 1;
            if (seite == 1 && s == 2)
                return 2;
            offen |= s == 2;
            gewinn |= s == 3;
        }
    }
    if (!zug)
        return 1;
    if (offen)
        return 2;
    return seite == 1 && gewinn ? 3 : 1;
}

}  // namespace

int erzeugeRueckzuege(const BitbaseStellung_t& b, BitbaseZug_t* zuege) {
    const int u = 1 - b.amZug;
    const Bitboard belegt = belegung(b, 0) | belegung(b, 1);
    const int zurueck = u == 0 ? 8 : -8;
    int n = 0;
    auto neu = [&](int slot, int nach) {
        zuege[n++] = {std::uint8_t(b.steine[slot].feld), std::uint8_t(nach), std::uint8_t(slot), -1, -1, 0, b.epFeld,
                      std::int8_t(b.amZug)};
    };
    if (b.epFeld >= 0) {
        const int bauer = b.epFeld - zurueck, von = b.epFeld + zurueck;
        for (int s = b.bereich[u]; s < b.bereich[u + 1]; ++s)
            if (b.steine[s].typ == Bauer && b.steine[s].feld == bauer && !(belegt & (bit(von) | bit(b.epFeld))))
                neu(s, von);
        return n;
    }
    for (int s = b.bereich[u]; s < b.bereich[u + 1]; ++s)
        if (aufLetzterZeile(b, s)) {
            if (!(belegt & bit(b.steine[s].feld + zurueck)))
                neu(s, b.steine[s].feld + zurueck);
            return n;
        }
    // A double step leaves no en-passant square in the index where no pawn
    // of the side to move stands beside the pawn; there it is taken back here.
    const int doppelZeile = u == 0 ? 4 : 3;
    Bitboard daneben = 0;
    for (int s = b.bereich[b.amZug]; s < b.bereich[b.amZug + 1]; ++s)
        if (b.steine[s].typ == Bauer && da(b.steine[s]))
            daneben |= bit(b.steine[s].feld);
    daneben = ((daneben << 1) & OhneLinieA) | ((daneben >> 1) & OhneLinieH);
    for (int s = b.bereich[u]; s < b.bereich[u + 1]; ++s) {
        const BitbaseStein_t& st = b.steine[s];
        if (!da(st))
            continue;
        if (st.typ == Bauer) {
            const int nach = st.feld + zurueck;
            if ((nach >> 3) != letzteZeile(1 - u) && !(belegt & bit(nach))) {
                neu(s, nach);
                if ((st.feld >> 3) == doppelZeile && !(belegt & bit(nach + zurueck)) && !((daneben >> st.feld) & 1))
                    neu(s, nach + zurueck);
            }
            continue;
        }
        for (Bitboard z = angriffe(st.typ, u, st.feld, belegt) & ~belegt; z; z &= z - 1)
            neu(s, bits::lsb(z));
    }
    return n;
}

int erzeugeRueckschlaege(const BitbaseStellung_t& b, BitbaseZug_t* zuege) {
    const int u = 1 - b.amZug;
    int opfer = -1;
    for (int s = 1; s < b.steinzahl(); ++s)
        if (!da(b.steine[s])) {
            if (opfer >= 0 || b.seite(s) == u)
                return 0;
            opfer = s;
        }
    if (opfer < 0 || b.epFeld >= 0)
        return 0;
    const bool opferBauer = b.steine[opfer].typ - BitbaseAbwesend == Bauer;
    const Bitboard belegt = belegung(b, 0) | belegung(b, 1);
    const int zurueck = u == 0 ? 8 : -8;
    // A pawn on its last row has just moved: only it can have captured.
    int nur = -1;
    for (int s = b.bereich[u]; s < b.bereich[u + 1]; ++s)
        if (aufLetzterZeile(b, s))
            nur = s;
    int n = 0;
    for (int s = b.bereich[u]; s < b.bereich[u + 1]; ++s) {
        const BitbaseStein_t& st = b.steine[s];
        const int x = st.feld;
        if ((nur >= 0 && s != nur) || (opferBauer && ((x >> 3) == 0 || (x >> 3) == 7)))
            continue;
        auto neu = [&](int von) {
            zuege[n++] = {std::uint8_t(x), std::uint8_t(von), std::uint8_t(s), -1, std::int8_t(opfer), std::uint8_t(x),
                          b.epFeld, std::int8_t(b.amZug)};
        };
        if (st.typ == Bauer) {
            const int vorher = x + zurueck;
            if ((vorher >> 3) == 0 || (vorher >> 3) == 7)
                continue;
            if ((x & 7) > 0 && !(belegt & bit(vorher - 1)))
                neu(vorher - 1);
            if ((x & 7) < 7 && !(belegt & bit(vorher + 1)))
                neu(vorher + 1);
            continue;
        }
        for (Bitboard z = angriffe(st.typ, u, x, belegt) & ~belegt; z; z &= z - 1)
            neu(bits::lsb(z));
    }
    return n;
}

void macheRueckzug(BitbaseStellung_t& b, const BitbaseZug_t& z) {
    b.steine[z.slot].feld = z.nach;
    if (z.geschlagen >= 0) {
        b.steine[z.geschlagen].typ -= BitbaseAbwesend;
        b.steine[z.geschlagen].feld = z.geschlagenFeld;
    }
    b.amZug = 1 - b.amZug;
    b.epFeld = BitbaseKeinEp;
}

void nimmRueckzug(BitbaseStellung_t& b, const BitbaseZug_t& z) {
    b.steine[z.slot].feld = z.von;
    if (z.geschlagen >= 0)
        b.steine[z.geschlagen].typ += BitbaseAbwesend;
    b.amZug = z.amZugVor;
    b.epFeld = z.epVor;
}

namespace {

// The undecided positions before the win b of index i, by the `n` moves taken
// back in `z`: new wins are pushed and counted; b is restored.
// The indices of all successors of b (index i), in move order; b is restored.
int Arbeiter_t::nachfolger(BitbaseStellung_t& b, std::uint64_t i, std::uint64_t* v) {
    const int seite = b.amZug;
    const Bitboard eigen = belegung(b, seite), gegner = belegung(b, 1 - seite), belegt = eigen | gegner;
    const Kurzweg_t k(g_.stellen, b);
    const bool kurz = k.kurz();
    int n = 0;
    for (int slot = b.bereich[seite]; slot < b.bereich[seite + 1]; ++slot) {
        const BitbaseStein_t& st = b.steine[slot];
        if (!da(st))
            continue;
        if (!kurz || st.typ == Bauer) {
            BitbaseZug_t z[BitbaseMaxZuegeEinesSteins];
            const int m = zuegeEinesSteins(b, slot, eigen, gegner, z);
            for (int j = 0; j < m; ++j) {
                macheBitbaseZug(b, z[j]);
                v[n++] = indexNach(b, i, z[j]);
                nimmBitbaseZug(b, z[j]);
            }
            continue;
        }
        for (Bitboard ziele = angriffe(st.typ, seite, st.feld, belegt) & ~eigen; ziele; ziele &= ziele - 1)
            v[n++] = schrittIndex(b, i, k, slot, bits::lsb(ziele), gegner);
    }
    return n;
}

// One more successor of the undecided position v (side 1 to move; b, made
// from the win by the un-move z) is a win: true when v's moves are to be
// looked at. The first time they are, as without a count: most positions
// are reached once or twice. The second time v's distinct successors are
// counted (a successor that is no win decides v at once), less the two
// reached so far; from then on each win counts v down, and the moves are
// looked at when the count runs out. The un-moves of one successor may
// reach a symmetric position twice; then the count runs out too early and
// the moves are looked at on every new win after, as without a count.
bool Arbeiter_t::zaehleAb(BitbaseStellung_t& b, const BitbaseZug_t& z, std::uint64_t v) {
    std::int8_t& zaehler = g_.zaehler[g_.zaehlerPlatz(v)];
    const bool parallel = g_.geteilt != nullptr;
    auto lade = [&] {
        return parallel ? std::atomic_ref<std::int8_t>(zaehler).load(std::memory_order_acquire) : zaehler;
    };
    // Replaces alt by neu unless another thread was first (alt then reloaded).
    auto tausche = [&](std::int8_t& alt, std::int8_t neu) {
        if (!parallel) {
            zaehler = neu;
            return true;
        }
        return std::atomic_ref<std::int8_t>(zaehler).compare_exchange_strong(alt, neu, std::memory_order_acq_rel,
                                                                             std::memory_order_acquire);
    };
    std::int8_t alt = lade();
    for (;;) {
        if (alt == ZaehlerNeu) {
            if (tausche(alt, ZaehlerEinmal))
                return true;
        } else if (alt == ZaehlerAus) {
            return true;
        } else if (alt > 0) {
            const std::int8_t neu = alt == 1 ? ZaehlerAus : std::int8_t(alt - 1);
            if (tausche(alt, neu))
                return neu == ZaehlerAus;
        } else {
            std::uint64_t n[BitbaseMaxZuege];
            macheRueckzug(b, z);
            const int m = nachfolger(b, v, n);
            nimmRueckzug(b, z);
            int verschieden = 0;
            for (int j = 0; j < m; ++j) {
                const int zustand = g_.zustaende.lies(n[j]);
                if (zustand == 1) {
                    g_.zustaende.wechsle(v, 2, 1);
                    return false;
                }
                if (zustand != 0 && std::find(n, n + verschieden, n[j]) == n + verschieden)
                    n[verschieden++] = n[j];
            }
            const int rest = std::min(verschieden - 2, 127);
            const std::int8_t neu = rest <= 0 ? ZaehlerAus : std::int8_t(rest);
            if (tausche(alt, neu))
                return neu == ZaehlerAus;
        }
    }
}

std::uint64_t Arbeiter_t::vorgaenger(BitbaseStellung_t& b, std::uint64_t i, const BitbaseZug_t* z, int n) {
    // All predecessors' indices first, their states (and counts) loading
    // meanwhile: most lie far apart in the table and are decided already.
    std::uint64_t v[BitbaseMaxZuege];
    const Kurzweg_t k(g_.stellen, b);
    const bool zaehlen = b.amZug == 0 && !g_.zaehler.empty();
    for (int j = 0; j < n; ++j) {
        v[j] = z[j].geschlagen < 0 ? k.index(g_.stellen, b, i, z[j].slot, z[j].nach) : KeinKurzerIndex;
        if (v[j] == KeinKurzerIndex) {
            macheRueckzug(b, z[j]);
            v[j] = indexNach(b, i, z[j]);
            nimmRueckzug(b, z[j]);
        }
        g_.zustaende.holeVor(v[j]);
        if (zaehlen)
            __builtin_prefetch(g_.zaehler.data() + g_.zaehlerPlatz(v[j]));
    }
    std::uint64_t gewinne = 0;
    for (int j = 0; j < n; ++j) {
        if (g_.zustaende.lies(v[j]) != 2 || (zaehlen && !zaehleAb(b, z[j], v[j])))
            continue;
        macheRueckzug(b, z[j]);
        // Side 0 to move wins by the move just taken back.
        const int neu = b.amZug == 0 ? 3 : bewerte(b, v[j]);
        if (neu != 2 && g_.zustaende.wechsle(v[j], 2, neu) && neu == 3) {
            ++gewinne;
            schiebe(v[j]);
        }
        nimmRueckzug(b, z[j]);
    }
    return gewinne;
}

std::uint64_t Arbeiter_t::propagiere() {
    std::uint64_t gewinne = 0;
    BitbaseStellung_t b = g_.basis;
    BitbaseZug_t z[BitbaseMaxZuege];
    while (!lokal_.leer()) {
        const std::uint64_t i = lokal_.nimmNeuestes();
        setzeIndex(b, i);
        gewinne += vorgaenger(b, i, z, erzeugeRueckzuege(b, z));
    }
    return gewinne;
}

std::uint64_t Arbeiter_t::fege(std::uint64_t anfang, std::uint64_t ende, int seite) {
    std::uint64_t gewinne = 0;
    BitbaseStellung_t b = g_.basis;
    BitbaseZug_t z[BitbaseMaxZuege];
    const bool parallel = g_.geteilt != nullptr;
    const int a = g_.stellen.amZugStelle - 6;
    for (std::uint64_t w = anfang >> 6; w < (ende + 63) >> 6; ++w) {
        std::uint64_t& wort = g_.offen[w];
        if (int((w >> a) & 1) != seite || !std::atomic_ref<std::uint64_t>(wort).load(std::memory_order_relaxed))
            continue;
        std::uint64_t bits;
        if (parallel) {
            bits = std::atomic_ref<std::uint64_t>(wort).exchange(0, std::memory_order_relaxed);
        } else {
            bits = wort;
            wort = 0;
        }
        for (; bits; bits &= bits - 1) {
            const std::uint64_t i = w * 64 + std::uint64_t(bits::lsb(bits));
            setzeIndex(b, i);
            // The marking's wins include captures just made (one piece absent);
            // a position with two absent is no predecessor of a full one.
            int abwesende = 0;
            for (int s = 1; s < b.steinzahl(); ++s)
                abwesende += !da(b.steine[s]);
            if (abwesende <= 1)
                gewinne += vorgaenger(b, i, z, abwesende ? erzeugeRueckschlaege(b, z) : erzeugeRueckzuege(b, z));
        }
    }
    return gewinne;
}

void Arbeiter_t::saee(std::uint64_t anfang, std::uint64_t ende) {
    for (std::uint64_t w = anfang >> 6; w < (ende + 63) >> 6; ++w) {
        std::uint64_t bits = 0;
        for (int h = 0; h < 2; ++h) {
            const std::uint64_t x = g_.zustaende.wort(w * 64 + std::uint64_t(h) * 32);
            for (std::uint64_t drei = Zustaende_t::gewonnene(x); drei; drei &= drei - 1)
                bits |= std::uint64_t(1) << (32 * h + bits::lsb(drei) / 2);
        }
        g_.offen[w] = bits;
    }
}

std::uint64_t Arbeiter_t::ziehe(std::uint64_t anfang, std::uint64_t ende, int seite, std::uint64_t& offen) {
    std::uint64_t gewinne = 0;
    BitbaseStellung_t b = g_.basis;
    const int a = g_.stellen.amZugStelle - 6;
    for (std::uint64_t w = anfang >> 6; w < (ende + 63) >> 6; ++w) {
        if (int((w >> a) & 1) != seite) {
            // Every predecessor of these wins is evaluated here.
            std::atomic_ref<std::uint64_t>(g_.offen[w]).store(0, std::memory_order_relaxed);
            continue;
        }
        for (int h = 0; h < 2; ++h) {
            // Only this thread changes these states in this sweep.
            const std::uint64_t x = g_.zustaende.wort(w * 64 + std::uint64_t(h) * 32);
            for (std::uint64_t zwei = Zustaende_t::unentschiedene(x); zwei; zwei &= zwei - 1) {
                const std::uint64_t i = w * 64 + std::uint64_t(32 * h + bits::lsb(zwei) / 2);
                setzeIndex(b, i);
                const int neu = bewerte(b, i);
                if (neu == 2) {
                    ++offen;
                } else if (g_.zustaende.wechsle(i, 2, neu) && neu == 3) {
                    ++gewinne;
                    schiebe(i);
                }
            }
        }
    }
    return gewinne;
}

// A position of side 1 to move that the propagation reached while it was
// undecided (so it has a move and is no mate).
bool Arbeiter_t::gezaehlt(std::uint64_t i) const {
    return !g_.zaehler.empty() &&
           std::atomic_ref<std::int8_t>(g_.zaehler[g_.zaehlerPlatz(i)]).load(std::memory_order_relaxed) != ZaehlerNeu;
}

// The marking's wins are of three kinds: a capture just made (one piece of
// the side to move absent), a pawn on its last row (a promotion just made,
// perhaps by a capture) and a mate. Taking their moves back, and propagating
// from each new win at once, finds every win that the scans would find. A
// full position in state 3 that is not a mate is a win of the propagation
// (possibly of another thread) and is left alone; the rest never change.
std::uint64_t Arbeiter_t::ruecklauf(std::uint64_t anfang, std::uint64_t ende) {
    std::uint64_t gewinne = 0;
    BitbaseStellung_t b = g_.basis;
    BitbaseZug_t z[BitbaseMaxZuege];
    for (std::uint64_t i = anfang; i < ende; ++i) {
        if (g_.zustaende.lies(i) != 3)
            continue;
        setzeIndex(b, i);
        int abwesende = 0;
        bool letzte = false;
        for (int s = 1; s < b.steinzahl(); ++s) {
            abwesende += !da(b.steine[s]);
            letzte |= aufLetzterZeile(b, s);
        }
        int n;
        if (abwesende == 1)
            n = erzeugeRueckschlaege(b, z);
        else if (abwesende == 0 && (letzte || (b.amZug == 1 && !gezaehlt(i) && imBitbaseSchach(b) && !hatLegalenZug(b))))
            n = erzeugeRueckzuege(b, z);
        else
            continue;
        gewinne += vorgaenger(b, i, z, n);
        gewinne += propagiere();
    }
    return gewinne;
}

std::uint64_t Arbeiter_t::durchsuche(std::uint64_t anfang, std::uint64_t ende) {
    std::uint64_t gewinne = 0;
    BitbaseStellung_t b = g_.basis;
    for (std::uint64_t i = anfang; i < ende; ++i) {
        if (g_.zustaende.lies(i) != 2)
            continue;
        setzeIndex(b, i);
        const int neu = bewerte(b, i);
        if (neu != 2 && g_.zustaende.wechsle(i, 2, neu) && neu == 3) {
            ++gewinne;
            schiebe(i);
            gewinne += propagiere();
        }
    }
    return gewinne;
}

// The positions of `seite` to move in state 2.
std::uint64_t offeneVon(const Gemeinsam_t& g, int seite) {
    const std::uint64_t n = g.basis.n, halb = std::uint64_t(1) << g.stellen.amZugStelle;
    std::uint64_t offen = 0;
    for (std::uint64_t i = 0; i + 32 <= n; i += 32) {
        if (((i & halb) != 0) != (seite != 0)) {
            i += halb - 32;
            continue;
        }
        offen += std::uint64_t(bits::popcount(Zustaende_t::unentschiedene(g.zustaende.wort(i))));
    }
    return offen;
}

enum class Fegen_t { Saat, Seite0, Seite1, Ziehen0, Ziehen1 };

// When a sweep evaluates the undecided positions of a side in place of
// looking at the predecessors of the other side's waiting wins: where
// waiting x factor > undecided. Measured on KDTKT and KTTKT (one thread):
// evaluating a position of side 0 costs 0.2 to 0.6 us (one not yet won
// looks at all its moves), one of side 1 0.09 us (it stops at the first
// move not yet won); the look at a win's predecessors 0.25 to 0.4 us for
// side 1's wins, 0.5 to 0.9 us for side 0's with the counts, about twice
// that without.
constexpr double ZiehenSeite0 = 0.67;
constexpr double ZiehenSeite1 = 6;
constexpr double ZiehenSeite1OhneZaehler = 12;

// After the marking, its wins are marked in `offen`, and the predecessors
// of the marked wins are looked at in rounds of two sweeps: the wins of
// side 0 to move, whose predecessors are side 1's (counted down), then
// those of side 1 to move, whose predecessors of side 0 become wins. As
// in a breadth-first search that changes direction, where a side's waiting
// wins are many beside the other side's undecided positions, the sweep
// instead evaluates each of those positions in index order: a predecessor
// of a waiting win has it among its moves, and neighbouring positions read
// neighbouring states. Side 1's evaluated positions are not counted, so
// the counts are given up after the first such sweep. Ends when a round
// finds no win; returns the wins found. `lauf(art, offen)` runs one sweep
// over the table and returns its wins; `offen` gets the positions an
// evaluating sweep left undecided.
template <typename Lauf>
std::uint64_t fegeAus(Gemeinsam_t& g, Lauf lauf) {
    const int a = g.stellen.amZugStelle - 6;
    // offen0 and offen1 are upper bounds: a side 1 position found lost by a
    // look at its moves is not subtracted.
    std::uint64_t offen0 = offeneVon(g, 0), offen1 = offeneVon(g, 1), wartend[2] = {}, summe = 0;
    for (std::uint64_t w = 0; w < g.offen.size(); ++w)
        wartend[(w >> a) & 1] += std::uint64_t(bits::popcount(g.offen[w]));
    for (;;) {
        std::uint64_t offen = 0, neu1, neu0;
        const double faktor1 = g.zaehler.empty() ? ZiehenSeite1OhneZaehler : ZiehenSeite1;
        if (double(wartend[0]) * faktor1 > double(offen1)) {
            neu1 = lauf(Fegen_t::Ziehen1, offen);
            offen1 = offen;
            g.zaehler = {};
        } else {
            neu1 = lauf(Fegen_t::Seite0, offen);
            offen1 -= std::min(offen1, neu1);
        }
        wartend[1] += neu1;
        if (double(wartend[1]) * ZiehenSeite0 > double(offen0)) {
            offen = 0;
            neu0 = lauf(Fegen_t::Ziehen0, offen);
            offen0 = offen;
        } else {
            neu0 = lauf(Fegen_t::Seite1, offen);
            offen0 -= neu0;
        }
        wartend[0] = neu0;
        wartend[1] = 0;
        summe += neu0 + neu1;
        if (neu0 + neu1 == 0)
            return summe;
    }
}

bool hatGewinn(const Zustaende_t& z, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i)
        if (z.lies(i) == 3)
            return true;
    return false;
}

// Once every win since `verloren` was cleared has been propagated, a scan
// would find nothing where no position has an en-passant right, which no
// taken-back move restores: the table is complete. The scan's line is printed
// all the same. With pawns on both sides, or after a dropped win, the scans
// go on until one finds nothing.
bool fertigOhneScan(const Gemeinsam_t& g, int iteration) {
    if (!g.ohneScan || g.verloren.load())
        return false;
    std::printf("%s: Iteration %d: 0\n", g.basis.name, iteration);
    return true;
}

constexpr std::uint64_t UnterCacheBytes = 40123123;

bool erzeugeEinzeln(Gemeinsam_t& g) {
    const char* name = g.basis.name;
    const std::uint64_t n = g.basis.n;
    Arbeiter_t a(g, g.queue ? g.queue : g.offen.empty() ? queueKapazitaet(n) : 1, UnterCacheBytes);
    if (!a.markiere(0, n))
        return false;
    if (!hatGewinn(g.zustaende, n)) {
        std::printf("%s: Iteration 0: 0\n", name);
        return true;
    }
    std::printf("%s: Iteration 0 fertig\n", name);
    std::fflush(stdout);  // a reader of a pipe sees each phase as it ends
    g.verloren = false;
    std::uint64_t erste;
    if (!g.offen.empty()) {
        a.saee(0, n);
        erste = fegeAus(g, [&](Fegen_t art, std::uint64_t& offen) {
            if (art == Fegen_t::Ziehen0 || art == Fegen_t::Ziehen1)
                return a.ziehe(0, n, art == Fegen_t::Ziehen1, offen);
            return a.fege(0, n, art == Fegen_t::Seite1);
        });
    } else {
        erste = g.ohneScan ? a.ruecklauf(0, n) : a.propagiere();
    }
    std::printf("%s: Iteration 1: %llu\n", name, (unsigned long long)erste);
    std::fflush(stdout);
    if (fertigOhneScan(g, 2))
        return true;
    // A win dropped by a full queue never counted its predecessors down,
    // so the counts are no longer to be trusted: from here on every new win
    // looks at its predecessors' moves again.
    g.zaehler = {};
    std::uint64_t lo = 0, hi = n;
    for (int k = 2;; ++k) {
        while (lo < hi && g.zustaende.lies(lo) != 2)
            ++lo;
        while (hi > lo && g.zustaende.lies(hi - 1) != 2)
            --hi;
        g.verloren = false;
        const std::uint64_t gewinne = a.durchsuche(lo, hi);
        std::printf("%s: Iteration %d: %llu\n", name, k, (unsigned long long)gewinne);
        std::fflush(stdout);
        if (gewinne == 0 || fertigOhneScan(g, k + 1))
            return true;
    }
}

// Parallel: each phase hands out ranges of 131,072 indices through an atomic
// counter; new wins go to the worker's local queue, its overflow and the
// leftovers of iteration 0 to the shared queue, which the workers drain in
// portions of 12,288 before a phase ends. The shared queue is drained only
// then, so each local queue is as large as the single thread's: smaller ones
// overflowed into it while the ranges ran and left the wins to scans.
bool erzeugeParallel(Gemeinsam_t& g, int threads) {
    const char* name = g.basis.name;
    const std::uint64_t n = g.basis.n;
    const std::uint64_t queue = g.queue ? g.queue : g.offen.empty() ? queueKapazitaet(n) : 1;
    g.geteilt = std::make_unique<Warteschlange_t>(queue);
    const std::uint64_t cacheBytes = std::max<std::uint64_t>(n / 389, 4u << 20);
    std::vector<std::unique_ptr<Arbeiter_t>> arbeiter;
    for (int t = 0; t < threads; ++t)
        arbeiter.push_back(std::make_unique<Arbeiter_t>(g, queue, cacheBytes));

    std::atomic<std::uint64_t> naechster{0}, gewinne{0};
    std::atomic<int> beschaeftigt{0};
    std::uint64_t lo = 0, hi = n;
    int iteration = 0;
    bool fegen = false;
    Fegen_t art = Fegen_t::Seite0;
    std::atomic<std::uint64_t> offen{0};
    auto leereGeteilte = [&](Arbeiter_t& a) {
        for (;;) {
            bool arbeit = false;
            {
                std::lock_guard<std::mutex> l(g.sperre);
                if (!g.geteilt->leer()) {
                    ++beschaeftigt;
                    for (int j = 0; j < 12288 && !g.geteilt->leer() && !a.lokal().voll(); ++j)
                        a.lokal().schiebe(g.geteilt->nimm());
                    arbeit = true;
                } else if (beschaeftigt.load() == 0) {
                    return;
                }
            }
            if (!arbeit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            gewinne += a.propagiere();
            --beschaeftigt;
        }
    };
    auto lauf = [&](Arbeiter_t& a) {
        for (;;) {
            const std::uint64_t anfang = lo + naechster.fetch_add(Bereichsgroesse);
            if (anfang >= hi || g.fehler)
                break;
            const std::uint64_t ende = std::min(hi, anfang + Bereichsgroesse);
            if (iteration == 0) {
                if (!a.markiere(anfang, ende))
                    return;
            } else if (fegen) {
                std::uint64_t o = 0;
                if (art == Fegen_t::Saat)
                    a.saee(anfang, ende);
                else if (art == Fegen_t::Ziehen0 || art == Fegen_t::Ziehen1)
                    gewinne += a.ziehe(anfang, ende, art == Fegen_t::Ziehen1, o);
                else
                    gewinne += a.fege(anfang, ende, art == Fegen_t::Seite1);
                offen += o;
            } else {
                gewinne += iteration == 1 ? a.ruecklauf(anfang, ende) : a.durchsuche(anfang, ende);
            }
            a.gibAb();
        }
        if (iteration > 0)
            leereGeteilte(a);
    };
    auto phase = [&] {
        naechster = 0;
        gewinne = 0;
        std::vector<std::thread> faeden;
        for (auto& a : arbeiter)
            faeden.emplace_back(lauf, std::ref(*a));
        for (auto& f : faeden)
            f.join();
    };
    phase();
    if (g.fehler)
        return false;
    if (!hatGewinn(g.zustaende, n)) {
        std::printf("%s: Iteration 0: 0\n", name);
        return true;
    }
    std::printf("%s: Iteration 0 fertig\n", name);
    std::fflush(stdout);
    // Iteration 1 takes back the moves into the marking's wins (by the
    // sweeps where `offen` is kept), or else only drains the queue of
    // iteration 0's wins.
    iteration = 1;
    lo = 0;
    hi = g.ohneScan ? n : 0;
    g.verloren = false;
    fegen = !g.offen.empty();
    art = Fegen_t::Saat;
    phase();
    std::uint64_t erste = gewinne;
    if (fegen) {
        erste += fegeAus(g, [&](Fegen_t welche, std::uint64_t& o) {
            art = welche;
            offen = 0;
            phase();
            o = offen;
            return gewinne.load();
        });
        fegen = false;
    }
    std::printf("%s: Iteration 1: %llu\n", name, (unsigned long long)erste);
    std::fflush(stdout);
    if (fertigOhneScan(g, 2))
        return true;
    // A win dropped by a full queue never counted its predecessors down,
    // so the counts are no longer to be trusted: from here on every new win
    // looks at its predecessors' moves again.
    g.zaehler = {};
    for (iteration = 2;; ++iteration) {
        lo = 0, hi = n;
        while (lo < hi && g.zustaende.lies(lo) != 2)
            ++lo;
        while (hi > lo && g.zustaende.lies(hi - 1) != 2)
            --hi;
        g.verloren = false;
        phase();
        std::printf("%s: Iteration %d: %llu\n", name, iteration, (unsigned long long)gewinne.load());
        std::fflush(stdout);
        if (gewinne == 0 || fertigOhneScan(g, iteration + 1))
            return true;
    }
}

}  // namespace

bool istLegal(const BitbaseStellung_t& b) {
    if (b.ungueltig())
        return false;
    const int n = b.steinzahl();
    const BitbaseStein_t& k1 = b.steine[b.bereich[1]];
    if (!da(k1) || (koenigAngriffe(b.steine[0].feld) & bit(k1.feld)) || k1.feld == b.steine[0].feld)
        return false;
    Bitboard belegt;
    if (!steineMoeglich(b, -1, belegt))
        return false;
    if (b.epFeld >= 0) {
        // The pawn of the side not to move has just stepped over epFeld.
        const int ep = b.epFeld, vor = b.amZug == 0 ? 8 : -8;
        const int bauer = ep + vor, herkunft = ep - vor;
        if ((ep >> 3) != (b.amZug == 0 ? 2 : 5) || (belegt & (bit(ep) | bit(herkunft))))
            return false;
        bool gezogen = false, schlaeger = false;
        for (int i = 0; i < n; ++i) {
            const BitbaseStein_t& s = b.steine[i];
            if (!da(s) || s.typ != Bauer)
                continue;
            if (b.seite(i) != b.amZug && s.feld == bauer)
                gezogen = true;
            if (b.seite(i) == b.amZug && (s.feld >> 3) == (bauer >> 3) && std::abs((s.feld & 7) - (bauer & 7)) == 1)
                schlaeger = true;
        }
        if (!gezogen || !schlaeger)
            return false;
    }
    return !koenigAngegriffen(b, 1 - b.amZug);
}

bool imBitbaseSchach(const BitbaseStellung_t& b) { return koenigAngegriffen(b, b.amZug); }

int erzeugeBitbaseZuege(const BitbaseStellung_t& b, BitbaseZug_t* zuege) {
    const int s = b.amZug;
    const Bitboard eigen = belegung(b, s), gegner = belegung(b, 1 - s);
    int n = 0;
    for (int i = b.bereich[s]; i < b.bereich[s + 1]; ++i)
        if (da(b.steine[i]))
            n += zuegeEinesSteins(b, i, eigen, gegner, zuege + n);
    return n;
}

void macheBitbaseZug(BitbaseStellung_t& b, BitbaseZug_t& z) {
    const int s = b.amZug;
    int opfer = z.nach;
    if (b.steine[z.slot].typ == Bauer && b.epFeld >= 0 && z.nach == b.epFeld)
        opfer = z.nach + (s == 0 ? 8 : -8);
    z.geschlagen = -1;
    for (int i = b.bereich[1 - s]; i < b.bereich[2 - s]; ++i)
        if (da(b.steine[i]) && b.steine[i].feld == opfer) {
            z.geschlagen = std::int8_t(i);
            z.geschlagenFeld = std::uint8_t(opfer);
            b.steine[i].typ += BitbaseAbwesend;
            break;
        }
    b.steine[z.slot].feld = z.nach;
    b.amZug = 1 - s;
    b.epFeld = z.epNach;
}

void nimmBitbaseZug(BitbaseStellung_t& b, const BitbaseZug_t& z) {
    b.steine[z.slot].feld = z.von;
    if (z.geschlagen >= 0)
        b.steine[z.geschlagen].typ -= BitbaseAbwesend;
    b.amZug = z.amZugVor;
    b.epFeld = z.epVor;
}

namespace {

// The state table is read at random: on 2 MB pages a read misses the TLB far
// less often than on 4 KB pages. Asked for before the table is first
// written, where the kernel hands out huge pages only on request.
template <typename T>
void reserviereGross(std::vector<T>& v, std::size_t bytes) {
    v.reserve(bytes);
    constexpr std::uintptr_t Seite = std::uintptr_t(2) << 20;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(v.data()) + Seite - 1) & ~(Seite - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(Seite - 1);
    if (e > a)
        madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
}

}  // namespace

bool berechneBitbase(const char* name, int threads, std::vector<std::uint8_t>& zustaende, std::uint64_t queue) {
    Gemeinsam_t g;
    g.queue = queue;
    if (!ausName(g.basis, name)) {
        std::fprintf(stderr, "bitbase: \"%s\" is not a bitbase name (3 to 6 letters of KDTLSB, K first, two K)\n",
                     name);
        return false;
    }
    g.stellen = indexStellen(g.basis);
    reserviereGross(g.zustaende.bytes, (g.basis.n + 3) / 4);
    g.zustaende.bytes.assign((g.basis.n + 3) / 4, 0);
    bool bauern[2] = {};
    for (int i = 0; i < g.basis.steinzahl(); ++i)
        bauern[g.basis.seite(i)] |= g.basis.steine[i].typ == Bauer;
    g.ohneScan = !(bauern[0] && bauern[1]);
    if (g.ohneScan && g.basis.n / 2 <= MaxZaehlerBytes && g.basis.bereich[1] > 1) {
        g.zaehler.resize(g.basis.n / 2);  // ZaehlerNeu
        if (queue == 0)
            g.offen.resize((g.basis.n + 63) / 64);
    }
    threads = std::min(threads, MaxThreads);
    bool gut = true;
    if (g.basis.bereich[1] == 1)
        std::fill(g.zustaende.bytes.begin(), g.zustaende.bytes.end(), std::uint8_t(0x55));  // all state 1
    else
        gut = threads < 2 ? erzeugeEinzeln(g) : erzeugeParallel(g, threads);
    std::fflush(stdout);
    zustaende.swap(g.zustaende.bytes);
    return gut;
}

bool erzeugeBitbase(const char* name, int threads) {
    std::vector<std::uint8_t> zustaende;
    if (!berechneBitbase(name, threads, zustaende))
        return false;
    const std::string datei = std::string(name) + ".qbb";
    return schreibeBitbase(datei.c_str(), zustaende.data(), zustaende.size(), std::min(threads, MaxThreads));
}

namespace {

// A bad name is a user's typing error: one clear line, exit status 0.
int erzeugeAusKommandozeile(const char* name, int threads) {
    if (!pruefeName(name)) {
        std::fprintf(stderr, "bitbase: \"%s\" is not a bitbase name (3 to 6 letters of KDTLSB, K first, two K)\n",
                     name);
        return 0;
    }
    return erzeugeBitbase(name, threads) ? 0 : 1;
}

}  // namespace

int fuehreAusCreateBitbase(int argc, char** argv) {
    int threads = 1;
    if (argc == 4)
        threads = std::atoi(argv[2] + std::strlen("Threads="));
    return erzeugeAusKommandozeile(argv[argc - 1], threads);
}

int fuehreAusCreateBitbaseParallel(int argc, char** argv) { return erzeugeAusKommandozeile(argv[argc - 1], 32); }
