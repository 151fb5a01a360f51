#!/usr/bin/env python3
"""The set of endgame bitbases: names, dependency order, and creation with progress.

A name lists side 0's pieces, then side 1's, each starting with its king, in
the letters K D T L S B (king, queen, rook, bishop, knight, pawn). Creating a
bitbase reads the bitbases of the smaller materials its positions reach:

  - every material left after one or more non-king pieces are captured, as
    long as side 0 keeps a piece besides its king (a bare king never wins, so
    no file is read for it);
  - every material after one pawn promotes to a queen, rook, bishop or knight,
    with or without further pieces captured (same rule for side 0).

Those are a name's prerequisites. The set of up to P pieces is ordered by the
number of pieces, then the number of pawns (a promotion trades a pawn for a
piece, a capture lowers the piece count), so every name comes after its
prerequisites. Names whose side 0 is a bare king (KKD, KKTB, ...) hold only
zero bits but belong to the set: the probe reads them for the loss side.

Usage (Python standard library only; the Makefile's "bitbases" target and
the Snakemake workflow beside this file call it):

  bitbases.py list PIECES
      every name of 3 to PIECES pieces in creation order, one a line, as
      "NAME: PREREQUISITE ..."
  bitbases.py create ENGINE NAME [--threads T] [--pieces P]
      create NAME.qbb in the working directory with progress lines; a run of
      the whole set of P pieces gives "k of n" and the time left
  bitbases.py all ENGINE DIR PIECES [--threads T]
      create every missing file of the set in DIR, one after the other;
      finished files are kept, so an interrupted run goes on where it stopped
"""

import argparse
import functools
import itertools
import os
import select
import subprocess
import sys
import time

STUECKE = "DTLSB"  # name order after the king
UMWANDLUNG = "DTLS"
LAUF = ".bitbases-run"  # the run's record in the bitbase folder


def name_aus(seite0, seite1):
    """The name of two piece lists (without kings), in name order."""
    def ordne(s):
        return "".join(sorted(s, key=STUECKE.index))
    return "K" + ordne(seite0) + "K" + ordne(seite1)


def zerlege(name):
    """(side 0 pieces, side 1 pieces) without the kings."""
    if len(name) < 3 or name[0] != "K" or name.count("K") != 2 or len(name) > 6:
        raise ValueError("not a bitbase name: %r" % name)
    k = name.index("K", 1)
    s0, s1 = name[1:k], name[k + 1:]
    if any(c not in STUECKE for c in s0 + s1):
        raise ValueError("not a bitbase name: %r" % name)
    return s0, s1


def bauern(name):
    return name.count("B")


@functools.lru_cache(maxsize=None)
def _ordnung(steine):
    return {n: i for i, n in enumerate(alle_namen(steine))}


def alle_namen(steine):
    """Every name of 3 to `steine` pieces in creation order."""
    namen = []
    for n in range(3, steine + 1):
        gruppe = []
        figuren = n - 2
        for k0 in range(figuren, -1, -1):
            for s0 in itertools.combinations_with_replacement(STUECKE, k0):
                for s1 in itertools.combinations_with_replacement(STUECKE, figuren - k0):
                    gruppe.append(name_aus(s0, s1))
        # Stable: pawnless first, then one pawn, two, three.
        gruppe.sort(key=bauern)
        namen.extend(gruppe)
    return namen


def _reihenfolge(name):
    return (len(name), bauern(name))


def voraussetzungen(name):
    """The smaller bitbases that creating `name` reads, in creation order."""
    s0, s1 = zerlege(name)
    stuecke = [(0, c) for c in s0] + [(1, c) for c in s1]
    ergebnis = set()

    def nimm(rest):
        r0 = [c for s, c in rest if s == 0]
        r1 = [c for s, c in rest if s == 1]
        if r0:  # side 0 a bare king: no file is read
            ergebnis.add(name_aus(r0, r1))

    alle = range(len(stuecke))
    for weg in range(1, len(stuecke) + 1):  # captures
        for w in itertools.combinations(alle, weg):
            nimm([stuecke[i] for i in alle if i not in w])
    for b in alle:  # a promotion, with or without captures
        if stuecke[b][1] != "B":
            continue
        andere = [i for i in alle if i != b]
        for weg in range(0, len(andere) + 1):
            for w in itertools.combinations(andere, weg):
                rest = [stuecke[i] for i in andere if i not in w]
                for neu in UMWANDLUNG:
                    nimm(rest + [(stuecke[b][0], neu)])
    ordnung = _ordnung(len(name))
    return sorted(ergebnis, key=lambda n: ordnung[n])


def indexzahl(name):
    """N, the number of indices of a name (the size of its state table x 4)."""
    s0, s1 = zerlege(name)
    slots = ["K"] + list(s0) + ["K"] + list(s1)
    seite = [0] * (1 + len(s0)) + [1] * (1 + len(s1))
    p0, p1 = s0.count("B"), s1.count("B")
    m0 = slots.index("B") if p0 else -1
    m1 = len(slots) - p1 if p1 else -1
    if p0 and p1:
        leit = m0 if p0 % 2 else (m1 if p1 % 2 else m0)
    else:
        leit = m0 if p0 else m1
    paare, i = 0, 0
    while i < len(slots):
        if i != leit and i + 1 < len(slots) and slots[i + 1] == slots[i] and slots[i] != "K" \
                and seite[i] == seite[i + 1]:
            paare += 1
            i += 2
        else:
            i += 1
    return ((64 if leit >= 0 else 20) << (6 * (len(slots) - 1))) >> paare


def speicher_mb(name, threads=1):
    """A bound of a creation's peak memory in MB: the state table (2 bits an
    index), the successor counts (a byte for every second index, where not
    both sides have pawns and they take at most 2 GB) with the bits of the
    wins waiting for the sweeps (a bit an index), else the work queue, the
    caches of smaller bitbases, the writer's table of distinct blocks and
    the program itself."""
    n = indexzahl(name)
    s0, s1 = zerlege(name)
    zaehler = n // 2 if s0 and not ("B" in s0 and "B" in s1) and n // 2 <= 2**31 else 0
    q = (n >> 11) | (n >> 12)
    for k in (1, 2, 4, 8, 16, 32):
        q |= q >> k
    # With the counts the new wins wait in a bit per index, not in the queues.
    queue = 8 if zaehler else max(q + 1, 2**20) * 8
    summe = n // 4 + zaehler + (n // 8 if zaehler else 0) + queue + (n // 4096) * 64 + 64 * 2**20
    if threads < 2:
        summe += 150123123 if len(name) >= 6 else 40123123
    else:  # each worker: its own queue and cache
        summe += min(threads, 32) * (max(n // 389, 4 * 2**20) + queue)
    return summe // 2**20 + 1


def dauer(s):
    s = int(s)
    return "%d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)


def lies_lauf():
    """Start time of the current run (None without a start line) and its
    finished tables as {name: wall seconds}, from the run record."""
    start, fertig = None, {}
    try:
        with open(LAUF) as f:
            for zeile in f:
                teile = zeile.split()
                if teile[:1] == ["start"] and len(teile) == 2:
                    start = float(teile[1])
                elif teile[:1] == ["done"] and len(teile) >= 2:
                    try:
                        fertig[teile[1]] = float(teile[2])
                    except (IndexError, ValueError):
                        fertig[teile[1]] = 0.0
    except OSError:
        pass
    return start, fertig


def beginne_lauf():
    with open(LAUF, "w") as f:
        f.write("start %.3f\n" % time.time())


def fortschritt(name, steine):
    """'[k/n] NAME' and a function giving '(elapsed, about ... left)'."""
    ziel = alle_namen(steine) if steine else [name]
    if name not in ziel:
        ziel = [name]
    vorhanden = [n for n in ziel if os.path.exists(n + ".qbb")]
    k = len(vorhanden) + 1
    start, dauern = lies_lauf()
    fertig = [n for n in dauern if n in ziel]
    if start is None:
        # A workflow started without "start" (snakemake run directly, as on
        # a cluster): the recorded times of the finished tables stand for
        # the run's time, so the estimate is not "0:00:00 left".
        start = time.time() - sum(dauern[n] for n in fertig)
    erledigt = sum(indexzahl(n) for n in fertig)
    offen = sum(indexzahl(n) for n in ziel if n not in vorhanden)
    tabelle_start = time.time()

    def zeiten():
        jetzt = time.time()
        text = "table %s, run %s" % (dauer(jetzt - tabelle_start), dauer(jetzt - start))
        if erledigt > 0:
            # Time per index of the tables made in this run, over what is missing.
            text += ", about %s left" % dauer((tabelle_start - start) / erledigt * offen)
        else:
            text += ", time left known after the first table"
        return text

    return "[%d/%d] %s" % (k, len(ziel), name), zeiten


def erzeuge(engine, name, threads=1, steine=0):
    """Creates NAME.qbb in the working directory. True on success."""
    zerlege(name)
    kopf, zeiten = fortschritt(name, steine)
    aufruf = [engine, "--CreateBitbase"]
    if threads > 1:
        aufruf.append("Threads=%d" % threads)
    aufruf.append(name)
    zeitdatei = ".time-" + name
    gnu_time = os.access("/usr/bin/time", os.X_OK)
    if gnu_time:
        aufruf = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", zeitdatei] + aufruf
    print("%s: creating (%s)" % (kopf, zeiten()), flush=True)
    beginn = time.time()
    proz = subprocess.Popen(aufruf, stdout=subprocess.PIPE, text=True, bufsize=1)
    letzte = time.time()
    puffer = ""
    while True:
        # The engine prints one line per iteration; between them (iteration 0
        # of a large table takes minutes) a line every minute shows the clock.
        bereit, _, _ = select.select([proz.stdout], [], [], 60)
        if not bereit:
            print("%s: working (%s)" % (kopf, zeiten()), flush=True)
            continue
        stueck = os.read(proz.stdout.fileno(), 65536).decode(errors="replace")
        if not stueck:
            break
        puffer += stueck
        while "\n" in puffer:
            zeile, puffer = puffer.split("\n", 1)
            zeile = zeile.strip()
            if zeile.startswith(name + ": "):
                zeile = zeile[len(name) + 2:]
            print("%s: %s (%s)" % (kopf, zeile, zeiten()), flush=True)
            letzte = time.time()
    proz.wait()
    wand, cpu, speicher = time.time() - beginn, 0.0, 0
    if gnu_time:
        try:
            with open(zeitdatei) as f:
                werte = f.read().split()
            wand, cpu, speicher = float(werte[-4]), float(werte[-3]) + float(werte[-2]), int(werte[-1])
        except (OSError, ValueError, IndexError):
            pass
        try:
            os.remove(zeitdatei)
        except OSError:
            pass
    if proz.returncode != 0 or not os.path.exists(name + ".qbb"):
        print("bitbases: creating %s failed" % name, file=sys.stderr, flush=True)
        return False
    groesse = os.path.getsize(name + ".qbb")
    with open(LAUF, "a") as f:
        f.write("done %s %.2f %.2f %d\n" % (name, wand, cpu, speicher))
    print("%s: done, %.2f s wall, %.2f s cpu, %d KB peak, %d bytes" % (kopf, wand, cpu, speicher, groesse),
          flush=True)
    return True


def main(argv):
    p = argparse.ArgumentParser(description="Endgame bitbase set: names, order, creation.")
    unter = p.add_subparsers(dest="befehl", required=True)
    q = unter.add_parser("list", help="names in creation order with their prerequisites")
    q.add_argument("pieces", type=int)
    q = unter.add_parser("create", help="create one bitbase in the working directory")
    q.add_argument("engine")
    q.add_argument("name")
    q.add_argument("--threads", type=int, default=1)
    q.add_argument("--pieces", type=int, default=0, help="size of the whole set (for k of n)")
    q = unter.add_parser("all", help="create every missing bitbase of up to PIECES pieces")
    q.add_argument("engine")
    q.add_argument("dir")
    q.add_argument("pieces", type=int)
    q.add_argument("--threads", type=int, default=1)
    q = unter.add_parser("start", help="begin a run's record in the working directory")
    a = p.parse_args(argv)

    if a.befehl in ("list", "all") and not 3 <= a.pieces <= 6:
        p.error("PIECES must be 3 to 6")
    if a.befehl == "list":
        for n in alle_namen(a.pieces):
            print("%s: %s" % (n, " ".join(voraussetzungen(n))))
        return 0
    if a.befehl == "start":
        beginne_lauf()
        return 0
    if a.befehl == "create":
        try:
            zerlege(a.name)
        except ValueError as e:
            p.error(str(e))
        return 0 if erzeuge(os.path.abspath(a.engine), a.name, a.threads, a.pieces) else 1
    engine = os.path.abspath(a.engine)
    os.makedirs(a.dir, exist_ok=True)
    os.chdir(a.dir)
    beginne_lauf()
    namen = alle_namen(a.pieces)
    fehlend = [n for n in namen if not os.path.exists(n + ".qbb")]
    print("bitbases: %d of %d files present, %d to create" % (len(namen) - len(fehlend), len(namen), len(fehlend)),
          flush=True)
    for n in fehlend:
        if not erzeuge(engine, n, a.threads, a.pieces):
            return 1
    print("bitbases: all %d files of up to %d pieces are in %s" % (len(namen), a.pieces, os.getcwd()), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
