#!/usr/bin/env python3
"""A tactical test suite of composed mates, and its runner.

    scripts/mate-suite.py convert FILE.olv... > data/tactics/loyd-mates.epd
    scripts/mate-suite.py run ENGINE data/tactics/loyd-mates.epd [--movetime 500 | --nodes N] [--missed]

"convert" reads problem collections in the OLV format (YAML documents with
"algebraic", "stipulation" and "solution", as the pychess package ships them
under /usr/share/pychess/learn/puzzles) and writes one EPD line per orthodox
mate in two or three: the position with White to move and no castling or
en-passant rights, "dm N" (mate in N), the key move in coordinates and an id.
Twins, other stipulations and positions that are not legal are left out.

"run" sends every position to a UCI engine with "go movetime T" and counts a
position as solved when the last score before "bestmove" is a mate in at most
N moves for the side to move (a second solution counts too); it also counts
the best moves that equal the key. "--missed" names each position not
solved, with the engine's last mate score and move, on standard error: two
versions' lists show which positions a change loses. Wall-clock figures: run
it on a quiet machine, and compare versions in the same run. "--nodes N"
searches N nodes per position instead ("go nodes N"): the same figures on any
machine load, for comparing two versions of one engine.
"""
import argparse
import re
import sys

from uci_engine import UciEngine

FIGUREN = {"K": "K", "Q": "Q", "R": "R", "B": "B", "S": "N", "N": "N", "P": "P"}
ZUG = re.compile(r"(?<![.\d])1\.\s*([KQRBSP]?)([a-h][1-8])[-*x:]([a-h][1-8])(?:=?([QRBS]))?")


def brett(weiss, schwarz):
    feld = {}
    for farbe, steine in ((0, weiss), (1, schwarz)):
        for stein in steine:
            stein = str(stein).strip()
            if not re.fullmatch(r"[KQRBSP][a-h][1-8]", stein):
                return None
            f = (int(stein[2]) - 1) * 8 + "abcdefgh".index(stein[1])
            if f in feld:
                return None
            buchstabe = FIGUREN[stein[0]]
            feld[f] = buchstabe if farbe == 0 else buchstabe.lower()
    return feld


def koenig_angegriffen(feld, koenig_buchstabe):
    """Is the king `koenig_buchstabe` ('K' or 'k') attacked by the other side?"""
    lage = [f for f, s in feld.items() if s == koenig_buchstabe]
    if len(lage) != 1:
        return True
    k = lage[0]
    kr, kc = divmod(k, 8)
    weiss = koenig_buchstabe == "K"

    def stein(r, c):
        return feld.get(r * 8 + c) if 0 <= r < 8 and 0 <= c < 8 else None

    def gegner(s, arten):
        return s is not None and (s.islower() if weiss else s.isupper()) and s.upper() in arten

    for dr, dc in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
        if gegner(stein(kr + dr, kc + dc), "N"):
            return True
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            if (dr or dc) and gegner(stein(kr + dr, kc + dc), "K"):
                return True
    vorn = 1 if weiss else -1  # an enemy pawn attacks from the rank ahead of the king
    for dc in (-1, 1):
        if gegner(stein(kr + vorn, kc + dc), "P"):
            return True
    for (dr, dc), arten in [((1, 0), "RQ"), ((-1, 0), "RQ"), ((0, 1), "RQ"), ((0, -1), "RQ"),
                            ((1, 1), "BQ"), ((1, -1), "BQ"), ((-1, 1), "BQ"), ((-1, -1), "BQ")]:
        r, c = kr + dr, kc + dc
        while 0 <= r < 8 and 0 <= c < 8:
            s = stein(r, c)
            if s is not None:
                if gegner(s, arten):
                    return True
                break
            r, c = r + dr, c + dc
    return False


def fen(feld):
    zeilen = []
    for r in range(7, -1, -1):
        zeile, leer = "", 0
        for c in range(8):
            s = feld.get(r * 8 + c)
            if s is None:
                leer += 1
                continue
            if leer:
                zeile += str(leer)
                leer = 0
            zeile += s
        zeilen.append(zeile + (str(leer) if leer else ""))
    return "/".join(zeilen) + " w - -"


def konvertiere(dateien):
    import yaml

    for datei in dateien:
        name = re.sub(r"\.olv$", "", datei.rsplit("/", 1)[-1])
        with open(datei, encoding="utf-8") as f:
            dokumente = list(yaml.safe_load_all(f))
        for nummer, d in enumerate(dokumente, 1):
            if not isinstance(d, dict) or "twins" in d or d.get("stipulation") not in ("#2", "#3"):
                continue
            a = d.get("algebraic") or {}
            feld = brett(a.get("white") or [], a.get("black") or [])
            if feld is None or list(feld.values()).count("K") != 1 or list(feld.values()).count("k") != 1:
                continue
            if any(s in "Pp" and (f < 8 or f >= 56) for f, s in feld.items()):
                continue
            if koenig_angegriffen(feld, "k"):
                continue  # Black, not to move, in check
            treffer = ZUG.search(str(d.get("solution", "")))
            if not treffer:
                continue
            figur, von, nach, umw = treffer.groups()
            vf = (int(von[1]) - 1) * 8 + "abcdefgh".index(von[0])
            s = feld.get(vf)
            if s is None or not s.isupper() or (figur and FIGUREN[figur] != s):
                continue
            schluessel = von + nach + (FIGUREN[umw].lower() if umw else "")
            print(f'{fen(feld)} dm {d["stipulation"][1]}; c0 "key {schluessel}"; id "{name}-{nummer}";')


def lauf(pfad, epd, movetime, knoten, verfehlt):
    engine = UciEngine(pfad)
    engine.sende("setoption name OwnBook value false")
    geloest = schluessel_gleich = gesamt = 0
    with open(epd) as f:
        for zeile in f:
            teile = zeile.split()
            if len(teile) < 6:
                continue
            n = int(re.search(r"dm (\d+)", zeile).group(1))
            schluessel = re.search(r'"key (\S+)"', zeile).group(1)
            kennung = re.search(r'id "([^"]*)"', zeile)
            engine.sende("ucinewgame")
            engine.sende("position fen " + " ".join(teile[:4]) + " 0 1")
            engine.sende("isready")
            engine.warte_auf("readyok")
            engine.sende(f"go nodes {knoten}" if knoten else f"go movetime {movetime}")
            matt = None
            while True:
                antwort = engine.zeile()
                if antwort.startswith("info") and " score " in antwort:
                    t = re.search(r" score (cp|mate) (-?\d+)", antwort)
                    matt = int(t.group(2)) if t and t.group(1) == "mate" else None
                if antwort.startswith("bestmove"):
                    zug = antwort.split()[1]
                    break
            gesamt += 1
            gefunden = matt is not None and 0 < matt <= n
            geloest += gefunden
            if verfehlt and not gefunden:
                print(f"missed {kennung.group(1) if kennung else gesamt}: score mate {matt}, bestmove {zug}",
                      file=sys.stderr)
            schluessel_gleich += zug == schluessel
    engine.beende()
    grenze = f"{knoten} nodes" if knoten else f"{movetime} ms"
    print(f"{pfad}: {geloest} of {gesamt} mates found in {grenze} each, "
          f"{schluessel_gleich} best moves equal to the key")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="befehl", required=True)
    k = sub.add_parser("convert")
    k.add_argument("dateien", nargs="+")
    r = sub.add_parser("run")
    r.add_argument("engine")
    r.add_argument("epd")
    r.add_argument("--movetime", type=int, default=500)
    r.add_argument("--nodes", type=int, default=0, help="nodes per position in place of the time")
    r.add_argument("--missed", action="store_true", help="name every position not solved on standard error")
    a = ap.parse_args()
    if a.befehl == "convert":
        konvertiere(a.dateien)
    else:
        lauf(a.engine, a.epd, a.movetime, a.nodes, a.missed)


if __name__ == "__main__":
    main()
