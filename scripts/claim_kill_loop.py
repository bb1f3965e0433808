#!/usr/bin/env python3
"""Kills the game with SIGKILL while the claimed coins fly into the wallet, round after round, and
checks that the saved level and balance always agree: either both from before the claim (level 1,
no coins) or both from after it (level 2 and the level's coins). Not part of CI (it takes minutes);
run it after touching the claim, the wallet or the preference store:

    python3 scripts/claim_kill_loop.py [--rounds 1000] [--binary build/app/velquin] [--seed 5]

Each round starts from a fresh preference file, plays the first level with the automatic player
and waits for the claim (the next level's "当前实际读取关卡" line), then kills the process after a
random delay of up to a few milliseconds, which lands anywhere in the icons' flight (the whole
flight takes about 10 ms of wall time headless). Every tenth round is killed at a random moment of
the whole run instead. Exit code 0 when no round lost or mixed anything.
"""
import argparse
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

CLAIM_MARK = "当前实际读取关卡".encode()


def read_store(path):
    """(level, coins) as the game would read them; None when the store is damaged."""
    if not os.path.exists(path):
        return (1, 0)
    with open(path, "rb") as f:
        text = f.read()
    try:
        values = json.loads(text)["values"]
    except (ValueError, KeyError, TypeError):
        return None
    level = values.get("VLQLevel", {}).get("value", 1)
    coins = values.get("VLQCoin", {}).get("value", 0)
    return (level, coins)


def run_once(args, prefs, kill_after_claim, kill_at):
    cmd = [args.binary, "--headless", "--autoplay", "--levels", "1", "--seed", str(args.seed),
           "--prefs", prefs]
    env = dict(os.environ, VELQUIN_CONTENT=args.content)
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    start = time.monotonic()
    seen = 0
    killed = False
    fd = p.stdout.fileno()
    os.set_blocking(fd, False)
    buf = b""
    while p.poll() is None:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            chunk = b""
        if chunk:
            buf += chunk
            seen = buf.count(CLAIM_MARK)
        now = time.monotonic()
        if kill_after_claim is not None and seen >= 2:
            time.sleep(kill_after_claim)
            p.send_signal(signal.SIGKILL)
            killed = True
            break
        if kill_at is not None and now - start >= kill_at:
            p.send_signal(signal.SIGKILL)
            killed = True
            break
        if not chunk:
            time.sleep(0.0002)
    p.wait()
    return killed and p.returncode == -signal.SIGKILL, seen >= 2


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--rounds", type=int, default=1000)
    ap.add_argument("--binary", default="build/app/velquin")
    ap.add_argument("--seed", type=int, default=5)
    ap.add_argument("--max-delay-ms", type=float, default=12.0)
    args = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args.content = os.path.join(root, "content")
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory(prefix="velquin-kill-") as tmp:
        ref = os.path.join(tmp, "reference.json")
        subprocess.run([args.binary, "--headless", "--autoplay", "--levels", "1", "--seed",
                        str(args.seed), "--prefs", ref], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, VELQUIN_CONTENT=args.content))
        after = read_store(ref)
        before = (1, 0)
        print(f"reference: before the claim {before}, after it {after}")
        counts = {"before": 0, "after": 0, "finished": 0, "killed in flight": 0}
        bad = []
        for i in range(args.rounds):
            prefs = os.path.join(tmp, f"round{i}", "prefs.json")
            os.makedirs(os.path.dirname(prefs))
            if i % 10 == 9:
                killed, claimed = run_once(args, prefs, None, rng.uniform(0.0, 0.25))
            else:
                delay = rng.uniform(0.0, args.max_delay_ms) / 1000.0
                killed, claimed = run_once(args, prefs, delay, None)
                if killed and claimed:
                    counts["killed in flight"] += 1
            if not killed:
                counts["finished"] += 1
            state = read_store(prefs)
            leftovers = [n for n in os.listdir(os.path.dirname(prefs)) if "damaged" in n]
            if state == before:
                counts["before"] += 1
            elif state == after:
                counts["after"] += 1
            if state not in (before, after) or leftovers:
                bad.append((i, state, leftovers))
                print(f"round {i}: saved {state}, files aside {leftovers}", file=sys.stderr)
        print(f"{args.rounds} rounds: {counts}")
        if bad:
            print(f"{len(bad)} rounds lost or mixed saved values", file=sys.stderr)
            return 1
        print("no round lost coins or mixed the level with the balance")
        return 0


if __name__ == "__main__":
    sys.exit(main())
