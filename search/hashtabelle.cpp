#include "search/hashtabelle.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t AlterMaske = 0xf;
constexpr std::uint64_t OrdnungsMaske = 0x0ffff7f0;  // depth, bound, bit 12, 127 - PV distance
constexpr int WertVersatz = 250000;
constexpr int MattGrenze = 200000;

constexpr auto Relaxed = std::memory_order_relaxed;

}  // namespace

Hashtabelle_t::Hashtabelle_t(std::size_t bytes) {
    if (bytes > 0)
        setzeGroesse(bytes);
}

Hashtabelle_t::~Hashtabelle_t() {
    gibFrei();
}

void Hashtabelle_t::gibFrei() {
    if (eintraege_)
        munmap(eintraege_, bytes_);
    eintraege_ = nullptr;
    bytes_ = 0;
}

std::size_t speicherGrenze() {
    const long seiten = sysconf(_SC_PHYS_PAGES), groesse = sysconf(_SC_PAGE_SIZE);
    if (seiten <= 0 || groesse <= 0)
        return ~std::size_t(0);
    return std::size_t(seiten) / 2 * std::size_t(groesse);
}

bool Hashtabelle_t::setzeGroesse(std::size_t bytes) {
    if (bytes == groesse_)
        return false;
    groesse_ = bytes;
    gibFrei();
    indexBereich_ = 0;
    const std::size_t grenze = speicherGrenze();
    std::size_t b = std::max<std::size_t>(bytes, 1600);
    for (;;) {
        // Zeroed pages straight from the system: no pass over the memory, and
        // only what the search touches is backed. An all-zero entry is an
        // empty one; the lock-free 64-bit atomics have the plain integer's
        // representation.
        const std::size_t n = b / 16 * 16;
        if (b <= grenze) {
            void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                eintraege_ = static_cast<Hasheintrag_t*>(p);
                bytes_ = n;
            }
        }
        if (eintraege_) {
            indexBereich_ = b / 16 - 4;
            break;
        }
        b -= b / 16;
        if (b < 16001)
            break;
    }
    alter_ = 1;
    return true;
}

// The pages go back to the system and return zeroed at their next touch:
// clearing costs next to nothing, also for a table whose pages were never
// touched (writing zeros would touch, and so back, every one of them).
// Called only while no search runs.
void Hashtabelle_t::leere() {
    if (eintraege_ && madvise(eintraege_, bytes_, MADV_DONTNEED) != 0) {
        for (std::size_t i = 0; i < eintragAnzahl(); ++i) {
            eintraege_[i].schluessel.store(0, Relaxed);
            eintraege_[i].daten.store(0, Relaxed);
        }
    }
    alter_ = 1;
}

bool Hashtabelle_t::lies(std::uint64_t key, int ply, HashInfo_t& info) {
    if (!eintraege_)
        return false;
    Hasheintrag_t* bucket = eintraege_ + bucketStart(key);
    for (int i = 0; i < 4; ++i) {
        if (bucket[i].schluessel.load(Relaxed) != key)
            continue;
        const std::uint64_t d = bucket[i].daten.load(Relaxed);
        int wert = int(d >> 44) - WertVersatz;
        if (wert < -MattGrenze + 1)
            wert += ply;
        if (wert > MattGrenze - 1)
            wert -= ply;
        info.wert = wert;
        info.tiefe = int((d >> 15) & 0x1fff);
        info.pvAbstand = 127 - int((d >> 4) & 0x7f);
        info.grenze = int(d & 0x6000);
        info.zug = int((d >> 28) & 0xffff);
        info.drohung = int(d & HashDrohung);
        if ((d & AlterMaske) != std::uint64_t(alter_))
            bucket[i].daten.store((d & ~AlterMaske) | std::uint64_t(alter_), Relaxed);
        return true;
    }
    return false;
}

void Hashtabelle_t::schreibe(std::uint64_t key, int ply, const HashInfo_t& info) {
    if (!eintraege_)
        return;
    int wert = info.wert;
    if (wert >= MattGrenze)
        wert += ply;
    else if (wert < -MattGrenze + 1)
        wert -= ply;
    const std::uint64_t d = std::uint64_t(alter_) | (std::uint64_t(127 - std::clamp(info.pvAbstand, 0, 127)) << 4) |
                            std::uint64_t(info.drohung & HashDrohung) | std::uint64_t(info.grenze & 0x6000) |
                            (std::uint64_t(std::clamp(info.tiefe, 0, 0x1fff)) << 15) |
                            (std::uint64_t(info.zug & 0xffff) << 28) |
                            (std::uint64_t(std::clamp(wert + WertVersatz, 0, 0xfffff)) << 44);
    Hasheintrag_t* bucket = eintraege_ + bucketStart(key);
    for (int i = 0; i < 4; ++i) {
        if (bucket[i].schluessel.load(Relaxed) == key) {
            bucket[i].daten.store(d, Relaxed);
            return;
        }
    }
    int opfer = -1;
    for (int i = 0; i < 4 && opfer < 0; ++i)
        if ((bucket[i].daten.load(Relaxed) & AlterMaske) != std::uint64_t(alter_))
            opfer = i;
    if (opfer < 0) {
        // All current: the shallowest, then the weakest bound, then the
        // largest PV distance; the later entry on ties.
        std::uint64_t kleinster = ~std::uint64_t(0);
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t ordnung = bucket[i].daten.load(Relaxed) & OrdnungsMaske;
            if (ordnung <= kleinster) {
                kleinster = ordnung;
                opfer = i;
            }
        }
    }
    bucket[opfer].schluessel.store(key, Relaxed);
    bucket[opfer].daten.store(d, Relaxed);
}

int Hashtabelle_t::fuellgrad() const {
    if (!eintraege_ || indexBereich_ == 0)
        return 0;
    std::size_t von = 0, anzahl = std::size_t(indexBereich_);
    if (indexBereich_ > 2200) {
        von = 4;
        anzahl = 2000;
    }
    std::size_t aktuell = 0;
    for (std::size_t i = von; i < von + anzahl; ++i)
        aktuell += (eintraege_[i].daten.load(Relaxed) & AlterMaske) == std::uint64_t(alter_);
    return int(aktuell * 1000 / anzahl);
}
