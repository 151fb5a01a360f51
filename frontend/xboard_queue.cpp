/*
 * Producers copy a message into a free slot, or into a list once slots run out, and one worker
 * thread takes them out in order and runs them. A single mutex guards the bookkeeping but is
 * released while a message runs, so putting a new one never waits for a slow command. Two
 * counters, messages put and messages executed, let a caller wait until the worker has caught up.
 */
#include "frontend/xboard_queue.h"

#include <cstring>

#include "frontend/xboard_ausgabe.h"
#include "frontend/eingabe.h"

XboardUciQueue_t::XboardUciQueue_t(Eingabe_t& uci, XBoardAusgabe_t& ausgabe) : uci_(uci), ausgabe_(ausgabe) {
    for (int i = 0; i < Slots; ++i) {
        slots_[i].kapazitaet = Kapazitaet(i);
        slots_[i].puffer = std::make_unique<char[]>(slots_[i].kapazitaet);
        ring_[i] = -1;
    }
    thread_ = std::thread([this] { threadLauf(); });
}

XboardUciQueue_t::~XboardUciQueue_t() {
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        beendet_ = true;
    }
    signal_.notify_all();
    thread_.join();
}

bool XboardUciQueue_t::lege(const char* text, NachrichtArt art, const char* detail) {
    if (!detail)
        detail = "";
    const std::size_t lt = std::strlen(text), ld = std::strlen(detail);
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        if (beendet_)
            return false;
        int frei = -1;
        // The unsigned difference stays right when the counters wrap, and since 64 divides 2^32
        // the ring index continues without a jump.
        if (ueberlauf_.empty() && schreib_ - lies_ < std::uint32_t(Slots)) {
            for (int i = Slots - 1; i >= 0; --i)
                if (!slots_[i].belegt && slots_[i].kapazitaet >= lt + 1 + ld + 1) {
                    frei = i;
                    break;
                }
        }
        if (frei < 0) {
            ueberlauf_.push_back({art, std::string(text, lt), std::string(detail, ld)});
        } else {
            Slot_t& s = slots_[frei];
            std::memcpy(s.puffer.get(), text, lt + 1);
            std::memcpy(s.puffer.get() + lt + 1, detail, ld + 1);
            s.art = art;
            s.belegt = true;
            ring_[schreib_ % Slots] = frei;
            ++schreib_;
        }
        letzterSlot_ = frei;
        ++gelegt_;
    }
    signal_.notify_one();
    return true;
}

void XboardUciQueue_t::warteBisLeer() {
    std::unique_lock<std::mutex> sperre(mutex_);
    // Messages put during the wait prolong it. Calling this from a message being executed would
    // deadlock, as that message counts only after it returns.
    erledigt_.wait(sperre, [this] { return ausgefuehrt_ == gelegt_; });
}

int XboardUciQueue_t::letzterSlot() const {
    std::lock_guard<std::mutex> sperre(mutex_);
    return letzterSlot_;
}

std::size_t XboardUciQueue_t::ueberlaufAnzahl() const {
    std::lock_guard<std::mutex> sperre(mutex_);
    return ueberlauf_.size();
}

void XboardUciQueue_t::fuehreAus(NachrichtArt art, const char* text, const char* detail) {
    switch (art) {
    case NachrichtArt::Uci: {
        constexpr char Schalter[] = "setoption name NoOutput value ";
        // Compares the prefix without its terminator; any value other than exactly "true" clears
        // the flag.
        if (!std::strncmp(text, Schalter, sizeof Schalter - 1))
            ausgabe_.keinOutput.store(!std::strcmp(text + sizeof Schalter - 1, "true"), std::memory_order_relaxed);
        uci_.verarbeite(text);
        break;
    }
    case NachrichtArt::Gui:
        ausgabe_.schreibeZeile(text);
        break;
    case NachrichtArt::Fehler:
        // `lege` stores a missing detail as an empty string, which becomes null again here.
        ausgabe_.fehler(text, *detail ? detail : nullptr);
        break;
    }
}

void XboardUciQueue_t::threadLauf() {
    std::unique_lock<std::mutex> sperre(mutex_);
    for (;;) {
        // Whatever is pending runs before the end is honoured, so a wake-up
        // by the destructor never loses messages and never waits again.
        signal_.wait(sperre, [this] { return beendet_ || schreib_ != lies_ || !ueberlauf_.empty(); });
        while (schreib_ != lies_ || !ueberlauf_.empty()) {
            if (schreib_ != lies_) {
                Slot_t& s = slots_[ring_[lies_ % Slots]];
                ++lies_;
                // The slot stays marked as taken while unlocked, so `lege` cannot overwrite the
                // text being executed.
                sperre.unlock();
                const char* text = s.puffer.get();
                fuehreAus(s.art, text, text + std::strlen(text) + 1);
                sperre.lock();
                s.belegt = false;
            } else {
                Ueberlauf_t n = std::move(ueberlauf_.front());
                ueberlauf_.pop_front();
                sperre.unlock();
                fuehreAus(n.art, n.text.c_str(), n.detail.c_str());
                sperre.lock();
            }
            ++ausgefuehrt_;
            erledigt_.notify_all();
        }
        if (beendet_)
            return;
    }
}
