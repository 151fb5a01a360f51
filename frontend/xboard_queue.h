#pragma once
// The XBoard message queue: UCI command lines and GUI lines from the XBoard
// interpreter, executed in order of arrival on the queue's own thread (UCI
// lines by the UCI interpreter, GUI lines through the output). So the input
// thread never waits for a UCI command that blocks ("stop" waits for the
// search), and replies keep their order relative to the commands. The queue
// thread also switches the output's "NoOutput" flag when it executes the
// "setoption" line for it, so the switch falls exactly between its neighbours.
//
// Owned by the XBoard interpreter. `lege` is called by the input thread and by
// the searcher's thread (the best-move handler), both holding the
// interpreter's lock: it never blocks and never drops a message. 64 slots of
// fixed capacity are allocated once; a message that finds no free slot large
// enough, or arrives while earlier ones wait in the overflow list, goes to the
// overflow list (allocating), so the order stays that of arrival.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Eingabe_t;
class XBoardAusgabe_t;

enum class NachrichtArt : std::int32_t { Uci = 0, Gui = 1, Fehler = 2 };

class XboardUciQueue_t {
public:
    static constexpr int Slots = 64;
    // Slots 0-2 large, 3-5 medium, the rest small (bytes, both texts and
    // their zero bytes). The search for a free slot runs from slot 63 down,
    // so short messages take the small slots and long ones fall through.
    static constexpr std::uint64_t Kapazitaet(int slot) { return slot < 3 ? 75000 : slot < 6 ? 2000 : 1000; }

    XboardUciQueue_t(Eingabe_t& uci, XBoardAusgabe_t& ausgabe);
    // Ends the thread after it has run every message put before.
    virtual ~XboardUciQueue_t();
    XboardUciQueue_t(const XboardUciQueue_t&) = delete;
    XboardUciQueue_t& operator=(const XboardUciQueue_t&) = delete;

    // False once the queue has ended; the message is then not queued.
    bool lege(const char* text, NachrichtArt art = NachrichtArt::Uci, const char* detail = nullptr);
    // Returns when every message put so far has been executed.
    void warteBisLeer();

    // For tests: the slot the last message put into a slot went to (-1:
    // overflow list), and the messages waiting in the overflow list.
    int letzterSlot() const;
    std::size_t ueberlaufAnzahl() const;

private:
    struct Slot_t {
        std::uint64_t kapazitaet = 0;
        NachrichtArt art = NachrichtArt::Uci;
        bool belegt = false;
        std::unique_ptr<char[]> puffer;  // text, 0, detail, 0
    };
    struct Ueberlauf_t {
        NachrichtArt art;
        std::string text, detail;
    };

    void threadLauf();
    void fuehreAus(NachrichtArt art, const char* text, const char* detail);

    mutable std::mutex mutex_;           // guards everything below but the thread
    std::condition_variable signal_;     // a message was put, or the queue ends
    std::condition_variable erledigt_;   // a message was executed
    Eingabe_t& uci_;                     // not owned
    XBoardAusgabe_t& ausgabe_;           // not owned
    Slot_t slots_[Slots];
    // Free-running counters: schreib_ - lies_ is the number waiting in the
    // ring, so 64 waiting messages never look like none.
    int ring_[Slots];
    std::uint32_t schreib_ = 0;
    std::uint32_t lies_ = 0;
    std::deque<Ueberlauf_t> ueberlauf_;  // after every ring entry in order
    std::uint64_t gelegt_ = 0;           // messages put
    std::uint64_t ausgefuehrt_ = 0;      // messages executed
    int letzterSlot_ = -1;
    bool beendet_ = false;
    std::thread thread_;  // started last, joined first
};
