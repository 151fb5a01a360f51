/*
 * Counts the legal move sequences of a given length by making and taking back moves recursively.
 * An optional table lets a position met again at the same remaining depth reuse its count; entries
 * carry a generation number, so clearing normally just advances that number.
 */
#include "tools/perft.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/zug.h"
#include "board/zugmachen.h"
#include "search/hashtabelle.h"

namespace {

// The table size is bounded like the "Hash" option.
constexpr std::int64_t MaxMegabyte = 32000;

}  // namespace

PerftTabelle_t::PerftTabelle_t(std::int64_t megabyte) {
    if (megabyte <= 0)
        return;
    if (megabyte > MaxMegabyte)
        megabyte = MaxMegabyte;
    const std::uint64_t platz = std::min<std::uint64_t>(std::uint64_t(megabyte) << 20, speicherGrenze());
    // The entry count is the largest power of two that fits: room for 700000 entries gives 524288.
    // If that allocation fails, half as many are tried, and so on down to one.
    std::uint64_t n = 1;
    while (2 * n * sizeof(PerftEintrag_t) <= platz)
        n *= 2;
    if (n * sizeof(PerftEintrag_t) > platz)
        return;
    for (; n > 0; n /= 2) {
        eintraege_ = static_cast<PerftEintrag_t*>(std::calloc(n, sizeof(PerftEintrag_t)));
        if (eintraege_) {
            groesse_ = n;
            return;
        }
    }
}

PerftTabelle_t::~PerftTabelle_t() {
    std::free(eintraege_);
}

void PerftTabelle_t::leere() {
    // After a wrap-around, entries from long-past generations would look current again, so the
    // memory is wiped and counting resumes at 1, which zeroed entries do not carry.
    if (++generation_ == 0) {
        std::memset(static_cast<void*>(eintraege_), 0, groesse_ * sizeof(PerftEintrag_t));
        generation_ = 1;
    }
}

std::uint64_t perft(Stellung_t& s, const Knoteninfo_t& k, int tiefe, PerftTabelle_t* tabelle,
                    const std::atomic<bool>* stop) {
    if (tiefe <= 0)
        return 0;
    PerftEintrag_t* e = tabelle ? tabelle->eintrag(k.schluessel) : nullptr;
    const std::uint32_t generation = tabelle ? tabelle->generation() : 0;
    // A stale entry drops to depth 0, so it can neither match nor keep the new count out.
    if (e && e->generation != generation)
        *e = {0, 0, 0, generation};
    if (e && e->schluessel == k.schluessel && e->tiefe == tiefe)
        return e->anzahl;

    std::uint64_t anzahl = 0;
    if (tiefe == 1) {
        // The last ply only counts: the legal move count needs no make.
        anzahl = std::uint64_t(zaehleLegaleZuege(s, k));
    } else {
        if (stop && stop->load(std::memory_order_relaxed))
            return 0;
        Zug liste[MaxZuege];
        Zug* const ende = erzeugeAlleZuege(s, k, liste);
        Knoteninfo_t kind;
        Ruecknahme_t r;
        for (Zug* z = liste; z < ende; ++z)
            if (macheZug(s, k, kind, *z, r)) {
                anzahl += perft(s, kind, tiefe - 1, tabelle, stop);
                nimmZurueck(r);
            }
        // After a stop the sum may be partial, so it is returned without being stored in the
        // table.
        if (stop && stop->load(std::memory_order_relaxed))
            return anzahl;
    }
    // Keep deeper subtrees and big counts: they save the most work.
    if (e && (e->tiefe < tiefe || 2 * anzahl >= e->anzahl))
        *e = {k.schluessel, anzahl, tiefe, generation};
    return anzahl;
}
