#!/usr/bin/env python3
"""Candidate opening books from the repository's game collections, measured.

For every (threshold, width) pair the engine's own "book" commands write a
book from data/games, and this script reports:

  - the root move distribution (White's first moves, by book weight),
  - the distributions after 1.e4 and 1.d4, flagging replies masters play in
    less than 1 % of the games of the collections but the book in more than
    10 % of its plays (the masters' shares are printed at the end),
  - the book entropy ("book entropy"), the positions with book moves and the
    book moves,
  - the book exits: "book positions" lists the last book positions, "book
    makepos" lets the engine search each at a fixed node count, and an exit
    counts as lost when the side to move there, which makes the last book
    choice of the line, scores worse than -100 centipawns. Exits the book
    reaches with a probability below --min-probability (default 0: all are
    searched) are left out.

Usage (from the repository root, after the engine is built; slow parts run
one engine process at a time):

  scripts/book-candidates.py [--engine build/engine] [--nodes 200000]
                             [--candidates 10000:100,300000:50]
                             [--min-probability 0] [--no-exits]
                             [--out build/book-candidates] [--reuse]

The collection is built once ("book add" of every collection, then "book
writemem") and read back for every candidate ("book readmem").
Only the Python standard library and the engine are used. The shares are
read from the book's tree; in play a position reached by a transposition or
as a colour mirror of another also gets that one's moves (the test of the
shipped book reads them from the engine's table).
"""

import argparse
import glob
import lzma
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAIN_MOVES = ("e2e4", "d2d4", "c2c4", "g1f3")
LOST_CP = -100          # an exit scored below this for the side to move is lost
RARE_MASTER = 0.01      # a reply masters play in fewer games than this ...
RARE_BOOK_LIMIT = 0.10  # ... may get at most this share of the book's plays


def unpack_games(out_dir):
    """The unpacked collections, as `make book` leaves them in build/games."""
    os.makedirs(out_dir, exist_ok=True)
    games = []
    for archive in sorted(glob.glob(os.path.join(ROOT, "data", "games", "*.pgn.xz"))):
        target = os.path.join(out_dir, os.path.basename(archive)[:-3])
        if not os.path.exists(target):
            with lzma.open(archive, "rb") as src, open(target + ".tmp", "wb") as dst:
                while True:
                    block = src.read(1 << 20)
                    if not block:
                        break
                    dst.write(block)
            os.replace(target + ".tmp", target)
        games.append(target)
    return games


def engine(path, commands):
    """Runs the engine over its pipes with "uci" and the commands; the end of
    the input (not "quit", which would stop them) ends it once they are done."""
    text = "uci\n" + "".join(c + "\n" for c in commands)
    done = subprocess.run([path], input=text, capture_output=True, text=True,
                          encoding="latin-1", check=False)
    for line in done.stderr.splitlines():
        print("  engine: " + line, file=sys.stderr)
    return done.stdout


# ---- the book file -----------------------------------------------------

def parse_book(path):
    """The book tree as nested lists of (move, weight, replies); also the
    number of non-empty reply lists (each position with book moves is
    written once, however many move orders reach it) and of moves."""
    with open(path, encoding="latin-1") as f:
        tokens = f.read().split()
    pos = 0
    lists = 0
    moves = 0

    def read_list():
        nonlocal pos, lists, moves
        items = []
        while pos < len(tokens):
            token = tokens[pos]
            pos += 1
            if token.startswith("*"):
                break
            weight = int(tokens[pos])
            pos += 1
            moves += 1
            items.append((token, weight, read_list()))
        if items:
            lists += 1
        return items

    root = read_list()
    return root, lists, moves


def shares(items):
    """Move -> share of the plays, by weight."""
    total = sum(w for _, w, _ in items if w > 0)
    return {m: w / total for m, w, _ in items if w > 0} if total else {}


def mean_length(items):
    """Plies a game follows the book on average, by weight. A line that
    transposes into a subtree written elsewhere ends where it transposes,
    so this is a lower bound."""
    share = shares(items)
    return sum(s * (1 + mean_length(child(items, m))) for m, s in share.items())


def child(items, move):
    for m, _, replies in items:
        if m == move:
            return replies
    return []


# ---- master games ----------------------------------------------------------

def first_move_coordinates(san, white):
    """Coordinate text of a first move of either side from the start
    position (pawn steps and knight moves are all there are)."""
    m = re.fullmatch(r"([a-h])([3-6])", san)
    if m:
        home = "2" if white else "7"
        return m.group(1) + home + san
    m = re.fullmatch(r"N([a-h])([136])", san)
    if m:
        to = m.group(1) + m.group(2)
        back = "1" if white else "8"
        origin = ("b" if m.group(1) in "ac" else "g") + back
        return origin + to
    return None


def master_replies(pgn_files):
    """For 1.e4 and 1.d4: reply -> number of games, from the collections."""
    counts = {"e2e4": {}, "d2d4": {}}
    totals = {"e2e4": 0, "d2d4": 0}
    for path in pgn_files:
        with open(path, encoding="latin-1") as f:
            text = f.read()
        for game in re.split(r"\n(?=\[Event )", text):
            if "[FEN " in game or "[Variant " in game:
                continue
            body = game.split("\n\n", 1)
            if len(body) < 2:
                continue
            moves = re.sub(r"\{[^}]*\}|\([^)]*\)|\$\d+|\d+\.+", " ", body[1]).split()
            if len(moves) < 2:
                continue
            first = first_move_coordinates(moves[0], True)
            if first not in counts:
                continue
            reply = first_move_coordinates(moves[1].rstrip("!?"), False)
            if reply is None:
                continue
            totals[first] += 1
            counts[first][reply] = counts[first].get(reply, 0) + 1
    return {f: {r: n / totals[f] for r, n in counts[f].items()} for f in counts}, totals


# ---- exits -------------------------------------------------------------------

def read_exits(positions_file, scored_file):
    """(probability, score in centipawns, FEN) of every searched exit."""
    probability = {}
    with open(positions_file, encoding="latin-1") as f:
        for line in f:
            p, fen = line.split(" ", 1)
            probability[fen.strip()] = float(p)
    exits = []
    with open(scored_file, encoding="latin-1") as f:
        for line in f:
            move, score, fen = line.split(" ", 2)
            fen = fen.strip()
            exits.append((probability.get(fen, 0.0), int(score) / 10, fen))
    return exits


def describe(shares_by_move, limit=8, digits=0):
    ordered = sorted(shares_by_move.items(), key=lambda x: -x[1])
    text = " ".join("%s %.*f%%" % (m, digits, 100 * s) for m, s in ordered[:limit])
    if len(ordered) > limit:
        text += " +%d more" % (len(ordered) - limit)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "engine"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "book-candidates"))
    parser.add_argument("--candidates", default="10000:100,3000:25,200000:50,250000:50,300000:25,300000:50,300000:100,500000:50")
    parser.add_argument("--nodes", type=int, default=200000, help="nodes per searched exit")
    parser.add_argument("--hash", type=int, default=16, help="hash megabytes of the exit searches")
    parser.add_argument("--min-probability", type=float, default=0,
                        help="search the exits reached at least this often (0: all)")
    parser.add_argument("--no-exits", action="store_true", help="skip the exit searches")
    parser.add_argument("--reuse", action="store_true", help="keep the collection of an earlier run")
    args = parser.parse_args()

    candidates = [tuple(int(x) for x in c.split(":")) for c in args.candidates.split(",")]
    os.makedirs(args.out, exist_ok=True)
    games = unpack_games(os.path.join(ROOT, "build", "games"))
    memory = os.path.join(args.out, "collection.mem")
    if not (args.reuse and os.path.exists(memory)):
        start = time.time()
        engine(args.engine, ["book add " + g for g in games] + ["book writemem " + memory])
        print("collection: %d files, %.0f s" % (len(games), time.time() - start), flush=True)
    masters, totals = master_replies(games)

    rows = []
    for threshold, width in candidates:
        name = os.path.join(args.out, "t%d-w%d" % (threshold, width))
        book, positions, scored = name + ".opn", name + ".pos", name + ".scored"
        commands = ["book readmem " + memory,
                    "book write %s threshold %d width %d" % (book, threshold, width),
                    "book entropy " + book,
                    "book positions %s out %s" % (book, positions)]
        start = time.time()
        output = engine(args.engine, commands)
        if not args.no_exits:
            # "makepos" searches the listed positions of probability 0.001
            # or more; the list it gets names every exit to be searched so.
            searched = name + ".search"
            with open(positions, encoding="latin-1") as src, open(searched, "w", encoding="latin-1") as dst:
                for line in src:
                    p, fen = line.split(" ", 1)
                    if float(p) >= args.min_probability:
                        dst.write("1 " + fen)
            engine(args.engine, ["book makepos %s out %s nodes %d hash %d" % (searched, scored, args.nodes, args.hash)])
        found = re.search(r"info book entropy (\S+)", output)
        entropy = float(found.group(1)) if found else float("nan")
        root, lists, moves = parse_book(book)
        at_root = shares(root)
        after = {first: shares(child(root, first)) for first in ("e2e4", "d2d4")}

        main_share = sum(at_root.get(m, 0) for m in MAIN_MOVES)
        top_share = max(at_root.values(), default=0)
        rare = ["%s %s (masters %.1f%%, book %.0f%%)" % (first, reply, 100 * masters[first].get(reply, 0), 100 * s)
                for first in after for reply, s in after[first].items()
                if masters[first].get(reply, 0) < RARE_MASTER and s > RARE_BOOK_LIMIT]
        length = mean_length(root)
        row = {"threshold": threshold, "width": width, "entropy": entropy, "positions": lists,
               "moves": moves, "main": main_share, "top": top_share, "rare": rare, "length": length}

        print("\n== threshold %d width %d  (%.0f s)" % (threshold, width, time.time() - start))
        print("root:       " + describe(at_root))
        for first in after:
            print("after %s: %s" % (first, describe(after[first])))
        print("entropy %.2f bits, %d positions with book moves, %d book moves, lines of %.1f plies on average" %
              (entropy, lists, moves, length))
        print("1.e4/d4/c4/Nf3 %.0f%% of White's first moves, largest single %.0f%%" %
              (100 * main_share, 100 * top_share))
        print("rare replies over %.0f%% of the plays: %s" % (100 * RARE_BOOK_LIMIT, ", ".join(rare) or "none"))
        if not args.no_exits and os.path.exists(scored):
            exits = read_exits(positions, scored)
            lost = [e for e in exits if e[1] < LOST_CP]
            lost_other = [e for e in exits if e[1] > -LOST_CP]
            mass = sum(e[0] for e in exits)
            row.update(exits=len(exits), lost=len(lost), lost_other=len(lost_other),
                       lost_mass=sum(e[0] for e in lost) / mass if mass else 0)
            print("exits searched: %d at %d nodes; worse than %d cp for the side to move: %d (%.1f%%, "
                  "%.1f%% of the probability); better than %d cp (bad for the side that moved into it): %d" %
                  (len(exits), args.nodes, LOST_CP, len(lost), 100 * len(lost) / max(len(exits), 1),
                   100 * row["lost_mass"], -LOST_CP, len(lost_other)))
            for p, cp, fen in sorted(lost + lost_other, key=lambda e: -e[0])[:6]:
                print("  exit p=%.4f %+.0f cp  %s" % (p, cp, fen))
        sys.stdout.flush()
        rows.append(row)

    print("\nmaster games: %d with 1.e4, %d with 1.d4" % (totals["e2e4"], totals["d2d4"]))
    for first in masters:
        print("masters after %s: %s" % (first, describe(masters[first], limit=10, digits=1)))
    print("\n| threshold | width | main four | largest | entropy | positions | plies | rare replies | exits | lost | over +100 |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        exits = "%d" % r["exits"] if "exits" in r else "-"
        lost = "%d (%.1f%%)" % (r["lost"], 100 * r["lost"] / max(r["exits"], 1)) if "exits" in r else "-"
        other = "%d" % r["lost_other"] if "exits" in r else "-"
        print("| %d | %d | %.0f%% | %.0f%% | %.2f | %d | %.1f | %d | %s | %s | %s |" %
              (r["threshold"], r["width"], 100 * r["main"], 100 * r["top"], r["entropy"], r["positions"],
               r["length"], len(r["rare"]), exits, lost, other))
    return 0


if __name__ == "__main__":
    sys.exit(main())
