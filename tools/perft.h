#pragma once
// Perft: the number of leaves of the legal move tree, the move generator's
// regression anchor, with an optional hash table of subtree counts.
#include <atomic>
#include <cstdint>
#include <memory>

#include "board/stellung.h"

struct PerftEintrag_t {
    std::uint64_t schluessel;
    std::uint64_t anzahl;
    std::int32_t tiefe;       // 0: empty
    std::uint32_t generation; // entries of another generation count as empty
};
static_assert(sizeof(PerftEintrag_t) == 24);

// The largest power of two of entries that fits into the given size and into
// the memory limit of the transposition table (half the physical memory),
// halved while the allocation fails; none for a size of 0 or less. Owned by the
// perft command that creates it. Emptied by a new generation, not by writing
// the memory: a large table is touched only where it is used.
class PerftTabelle_t {
public:
    explicit PerftTabelle_t(std::int64_t megabyte);
    ~PerftTabelle_t();
    PerftTabelle_t(const PerftTabelle_t&) = delete;
    PerftTabelle_t& operator=(const PerftTabelle_t&) = delete;

    void leere();
    std::uint64_t groesse() const { return groesse_; }  // entries
    std::uint32_t generation() const { return generation_; }
    PerftEintrag_t* eintrag(std::uint64_t schluessel) {
        return groesse_ ? &eintraege_[schluessel & (groesse_ - 1)] : nullptr;
    }

private:
    PerftEintrag_t* eintraege_ = nullptr;
    std::uint64_t groesse_ = 0;
    std::uint32_t generation_ = 1;
};

// Leaves at `tiefe` below the position (0 for depth 0 or less). The position
// is restored on return. Once `stop` is set the count is incomplete: it
// returns early and stores nothing more in the table.
std::uint64_t perft(Stellung_t& s, const Knoteninfo_t& k, int tiefe, PerftTabelle_t* tabelle,
                    const std::atomic<bool>* stop = nullptr);
