#!/usr/bin/env python3
"""How late "bestmove" comes after the hard limit, over the engine's pipes.

Runs N searches with "go movetime T" for each thread count, cycling through
the positions of an EPD/FEN file (first four fields of each line), and prints
per thread count how many answers came more than 10 ms after T (measured from
sending "go" to reading "bestmove"), the largest and the 99th percentile
delay. Wall-clock figures: run it on a quiet machine, or at least say how
busy it was.

    scripts/stop-latency.py build/engine_popcnt data/openings/masters-8ply.epd \\
        --searches 1000 --movetime 100 --threads 2 4
"""
import argparse
import sys
import time

from uci_engine import UciEngine


def lies_stellungen(pfad):
    stellungen = []
    with open(pfad) as f:
        for zeile in f:
            teile = zeile.split()
            if len(teile) >= 4:
                stellungen.append(" ".join(teile[:4]))
    return stellungen


def messe(pfad, stellungen, threads, suchen, movetime, hash_mb):
    engine = UciEngine(pfad)
    for option in ("OwnBook value false", f"Threads value {threads}", f"Hash value {hash_mb}"):
        engine.sende("setoption name " + option)
    verzoegerungen = []
    for i in range(suchen):
        engine.sende("position fen " + stellungen[i % len(stellungen)] + " 0 1")
        engine.sende("isready")
        engine.warte_auf("readyok")
        anfang = time.monotonic()
        engine.sende(f"go movetime {movetime}")
        engine.warte_auf("bestmove")
        verzoegerungen.append((time.monotonic() - anfang) * 1000 - movetime)
    engine.beende()
    verzoegerungen.sort()
    spaet = sum(1 for v in verzoegerungen if v > 10)
    p99 = verzoegerungen[int(len(verzoegerungen) * 0.99) - 1]
    print(f"threads {threads}: {suchen} searches of {movetime} ms, {spaet} answered more than 10 ms late, "
          f"largest delay {verzoegerungen[-1]:.1f} ms, 99th percentile {p99:.1f} ms, median {verzoegerungen[len(verzoegerungen) // 2]:.1f} ms")


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("engine")
    a.add_argument("positions")
    a.add_argument("--searches", type=int, default=1000)
    a.add_argument("--movetime", type=int, default=100)
    a.add_argument("--threads", type=int, nargs="+", default=[2, 4])
    a.add_argument("--hash", type=int, default=16)
    o = a.parse_args()
    stellungen = lies_stellungen(o.positions)
    if not stellungen:
        sys.exit("no positions in " + o.positions)
    for t in o.threads:
        messe(o.engine, stellungen, t, o.searches, o.movetime, o.hash)


if __name__ == "__main__":
    main()
