#pragma once
// The job pool of the test tools: a fixed set of job records that the main
// thread fills and worker threads work off. Free records wait on the free
// list, filled ones in the work ring; a worker hands its record back to the
// free list when the job is done.
//
// Owned by the tool's main thread. The mutex guards both lists; the two
// condition variables stand for "a record is free" and "work is waiting".
// A job record belongs to whoever took it off a list until it goes back.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template <typename Auftrag>
class Auftragspool_t {
public:
    using Arbeit = std::function<void(Auftrag&)>;

    // `auftraege` records, `arbeiter` worker threads each running `arbeit`
    // on the jobs handed to them.
    Auftragspool_t(int auftraege, int arbeiter, Arbeit arbeit)
        : auftraege_(std::size_t(auftraege)), arbeit_(std::move(arbeit)) {
        for (Auftrag& a : auftraege_)
            frei_.push_back(&a);
        for (int i = 0; i < arbeiter; ++i)
            threads_.emplace_back([this] { arbeiterLauf(); });
    }

    // Waits for every job handed out, then ends and joins the workers.
    ~Auftragspool_t() {
        warteBisAlleFrei();
        {
            std::lock_guard<std::mutex> l(mutex_);
            for (std::size_t i = 0; i < threads_.size(); ++i)
                ring_.push_back(nullptr);
        }
        arbeitDa_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    Auftragspool_t(const Auftragspool_t&) = delete;
    Auftragspool_t& operator=(const Auftragspool_t&) = delete;

    int arbeiter() const { return int(threads_.size()); }

    // A free record; waits while all are in use.
    Auftrag& nimmFrei() {
        std::unique_lock<std::mutex> l(mutex_);
        freiDa_.wait(l, [this] { return !frei_.empty(); });
        Auftrag* a = frei_.back();
        frei_.pop_back();
        return *a;
    }

    // A record taken but not used goes back to the free list.
    void gibFrei(Auftrag& a) {
        {
            std::lock_guard<std::mutex> l(mutex_);
            frei_.push_back(&a);
        }
        freiDa_.notify_all();
    }

    // Hands a filled record to the next free worker.
    void reiche(Auftrag& a) {
        {
            std::lock_guard<std::mutex> l(mutex_);
            ring_.push_back(&a);
        }
        arbeitDa_.notify_one();
    }

    // Returns when every record is back on the free list.
    void warteBisAlleFrei() {
        std::unique_lock<std::mutex> l(mutex_);
        freiDa_.wait(l, [this] { return frei_.size() == auftraege_.size(); });
    }

private:
    void arbeiterLauf() {
        for (;;) {
            Auftrag* a;
            {
                std::unique_lock<std::mutex> l(mutex_);
                arbeitDa_.wait(l, [this] { return !ring_.empty(); });
                a = ring_.front();
                ring_.pop_front();
            }
            if (!a)
                return;
            arbeit_(*a);
            gibFrei(*a);
        }
    }

    std::vector<Auftrag> auftraege_;  // fixed after construction
    const Arbeit arbeit_;
    std::mutex mutex_;                // guards frei_ and ring_
    std::condition_variable freiDa_;
    std::condition_variable arbeitDa_;
    std::vector<Auftrag*> frei_;
    std::deque<Auftrag*> ring_;       // null: a worker ends
    std::vector<std::thread> threads_;
};
