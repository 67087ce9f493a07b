#!/usr/bin/env python3
"""How far the list's marker runs on after a held key is let go, in tmux.

  bench/held-key.py VARNEK MAKE_DEMO_BOARD [SECONDS] [RECORDS]

Runs Varnek in an 80x25 tmux pane on a demo board whose RECORDS.DAT holds
RECORDS records (32767 unless given; a sparse file, so the names are blank),
sends Down every 33 ms for SECONDS (2 unless given), as a key held down
repeats, then reads the pane every 10 ms until the marker has stood still for
3 s, and prints where the marker was at the release, where it stopped and
how long after the release.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

RECORD = 23066


def main():
    varnek, make_board = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    records = int(sys.argv[4]) if len(sys.argv) > 4 else 32767
    tmp = tempfile.mkdtemp(prefix="varnek-held-key.")
    socket = "varnek-held-%d" % os.getpid()

    def tmux(*args, **kw):
        return subprocess.run(["tmux", "-u", "-L", socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True, **kw).stdout

    try:
        board = os.path.join(tmp, "board")
        subprocess.run([make_board, board], check=True, capture_output=True)
        with open(os.path.join(board, "RECORDS.DAT"), "r+b") as f:
            f.truncate(records * RECORD)
        tmux("new-session", "-d", "-s", "m", "-x", "80", "-y", "25",
             "-e", "LANG=C.UTF-8", "cd %s && exec %s" % (board, varnek))
        tmux("set-option", "-g", "status", "off")

        def marked():
            for line in tmux("capture-pane", "-p", "-t", "m").split("\n")[3:23]:
                m = re.match(r"^  (\S) +(\d+)\. ", line)
                if m:
                    return int(m.group(2))
            return None

        deadline = time.time() + 30
        while "Varnek by Dravon" not in tmux("capture-pane", "-p", "-t", "m"):
            if time.time() > deadline:
                sys.exit("the list did not come up")
            time.sleep(0.1)
        start = time.monotonic()
        sent = 0
        while sent * 0.033 <= seconds:
            wait = start + sent * 0.033 - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            tmux("send-keys", "-t", "m", "Down")
            sent += 1
        released = time.monotonic()
        at_release = marked()
        last, last_change = at_release, released
        while time.monotonic() - last_change < 3:
            now = marked()
            if now is not None and now != last:
                last, last_change = now, time.monotonic()
            time.sleep(0.01)
        print("held %.1f s (%d keys): marker on %s at the release, stopped on %s, %d ms after the release"
              % (seconds, sent, at_release, last, round((last_change - released) * 1000)))
        tmux("send-keys", "-t", "m", "Escape")
        time.sleep(0.5)
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
