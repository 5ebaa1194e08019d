#!/usr/bin/env python3
"""Counts reception churn in a match log made with `--trace receptions`.

    build/football --memcard DIR --clock C --match full --log steps \
        --trace receptions > match.log
    scripts/reception-churn.py match.log [more.log ...]

Each log gets one line of counts:
  starts        reception starts ("AI: reception start at ..., T s")
  runs4         runs of four or more starts each within four frames of the last
  keeperRemade  a keeper's entry (slot 2) released as the reception's only
                entry and made again within two frames of the stop
  locks         winners locked ("AI: reception winner N locked")
  restarts      locked winners who never played the ball ("reception restarts")
  nextFrame     of them, restarted within one frame of the lock
  goneBy        of them, for the ball gone by him
  lateWins      receptions won more than 2 s after the winner's predicted
                intercept (the last "winner ... intercept in X s" line of the
                player who wins)
  bodyRuns      runs of ten or more body collisions slower than 4 m/s with no
                other release between them (a ball held against bodies)
The lines that carry no time take the time of the last line that does.
"""
import re
import sys

FRAME = 0.02  # the match's AI frame (50 Hz)
TIMED = re.compile(r"AI: reception (?:start at .*|release player .*), (-?[0-9.]+) s$")
START = re.compile(r"AI: reception start at .*, (-?[0-9.]+) s$")
RELEASE = re.compile(r"AI: reception release player (-?\d+) \(slot (\d)\), (-?[0-9.]+) s$")
ENTRY = re.compile(r"AI: reception entry player (-?\d+) \(side \d, slot (\d)")
WINNER = re.compile(r"AI: reception winner player (-?\d+) .*intercept in (-?[0-9.]+) s")
LOCKED = re.compile(r"AI: reception winner (-?\d+) locked \(intercept in (-?[0-9.]+) s\)")
RESTART = re.compile(r"AI: reception restarts: the locked winner never played the ball \(.*, (.*)\)")
WON = re.compile(r"AI: reception won by player (-?\d+)")
BODY = re.compile(r"AI: ball release 2 \(body collision\) by -?\d+, ([0-9.]+) m/s")
OTHER_RELEASE = re.compile(r"AI: ball release \d")


def count(path):
    c = dict(starts=0, runs4=0, keeperRemade=0, locks=0, restarts=0, nextFrame=0, goneBy=0, lateWins=0,
             bodyRuns=0)
    now = 0.0
    run = []
    predicted = {}
    lock_time = None
    slots = {}           # entries alive: slot -> player
    lone_keeper_release = None  # time a lone keeper entry was released
    body = 0
    pending = []
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = TIMED.search(line)
            if m:
                now = float(m.group(1))
                # A won reception's time: the next timed line (its releases).
                for p in pending:
                    if p is not None and now - p > 2.0:
                        c["lateWins"] += 1
                pending = []
            m = START.search(line)
            if m:
                c["starts"] += 1
                if run and now - run[-1] > 4 * FRAME + 1e-6:
                    if len(run) >= 4:
                        c["runs4"] += 1
                    run = []
                run.append(now)
                predicted = {}
                slots = {}
                continue
            m = ENTRY.search(line)
            if m:
                slot = int(m.group(2))
                slots[slot] = m.group(1)
                if slot == 2 and lone_keeper_release is not None and now - lone_keeper_release <= 2 * FRAME + 1e-6:
                    c["keeperRemade"] += 1
                lone_keeper_release = None
                continue
            m = RELEASE.search(line)
            if m:
                slot = int(m.group(2))
                if slot == 2 and set(slots) == {2}:
                    lone_keeper_release = now
                slots.pop(slot, None)
                continue
            m = WINNER.search(line)
            if m:
                predicted[m.group(1)] = now + float(m.group(2))
                continue
            m = LOCKED.search(line)
            if m:
                c["locks"] += 1
                lock_time = now
                predicted[m.group(1)] = now + float(m.group(2))
                continue
            m = RESTART.search(line)
            if m:
                c["restarts"] += 1
                if lock_time is not None and now - lock_time <= FRAME + 1e-6:
                    c["nextFrame"] += 1
                if m.group(1) == "the ball gone by":
                    c["goneBy"] += 1
                continue
            m = WON.search(line)
            if m:
                pending.append(predicted.get(m.group(1)))
                continue
            m = BODY.search(line)
            if m:
                if float(m.group(1)) < 4.0:
                    body += 1
                else:
                    if body >= 10:
                        c["bodyRuns"] += 1
                    body = 0
                continue
            if OTHER_RELEASE.search(line):
                if body >= 10:
                    c["bodyRuns"] += 1
                body = 0
    if len(run) >= 4:
        c["runs4"] += 1
    if body >= 10:
        c["bodyRuns"] += 1
    return c


def main(paths):
    for path in paths:
        c = count(path)
        print(path + ": " + ", ".join("%s %d" % (k, v) for k, v in c.items()))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
