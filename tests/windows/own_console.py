#!/usr/bin/env python3
"""Started from Explorer, the converter has a console of its own, which
closes with it: where it printed anything, it asks for a key before it
ends. Under Wine a program started on a terminal has its console to itself
just so, which is how it is tried here; with its output going to pipes it
has no console and ends at once, as in a script.

Usage: own_console.py CONVERTER EMULATOR...
"""
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import time

PROMPT = b"Pressakeytoclosethiswindow."


def shown(raw):
    """What the console shows: Wine's terminal codes and spaces left out
    (it moves the cursor over a space rather than writing one)."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw).replace(b" ", b"").replace(b"\r", b"").replace(b"\n", b"")


def on_terminal(command, key_after_prompt):
    """Runs `command` on a terminal of its own; once the prompt shows and
    the program is seen still waiting 2 s later, presses a key. Returns
    (status, what it showed, whether it was waiting at the prompt)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    raw = b""
    prompted_at = None
    waiting = False
    deadline = time.time() + 60
    status = None
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            raw += chunk
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
            break
        if prompted_at is None and PROMPT in shown(raw):
            prompted_at = time.time()
        if prompted_at is not None and not waiting and time.time() - prompted_at > 2:
            waiting = True
            if key_after_prompt:
                os.write(fd, b"x")
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.exit("the converter did not end within 60 s: %r" % shown(raw)[-200:])
    os.close(fd)
    return status, shown(raw), waiting


def bitmap(path):
    """A black 2 x 2 bitmap of 24 bits: converts without a word."""
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + 16, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 2835, 2835, 0, 0))
        f.write(bytes(16))


def main():
    converter, emulator = sys.argv[1], sys.argv[2:]
    failures = []
    with tempfile.TemporaryDirectory(prefix="vorlent-own-console.") as work:
        quiet = os.path.join(work, "quiet.bmp")
        bitmap(quiet)
        missing = os.path.join(work, "missing.png")

        status, text, waiting = on_terminal(emulator + [converter, missing], key_after_prompt=True)
        if status != 1 or PROMPT not in text or not waiting or b"missing.png" not in text:
            failures.append("a failure on its own console: status %d, waited %s, showed %r" % (status, waiting, text))

        status, text, waiting = on_terminal(emulator + [converter, quiet], key_after_prompt=False)
        if status != 0 or PROMPT in text or not os.path.exists(os.path.join(work, "quiet.bam")):
            failures.append("a quiet conversion on its own console: status %d, showed %r" % (status, text))

        piped = subprocess.run(emulator + [converter, missing], capture_output=True, timeout=60)
        if piped.returncode != 1 or b"Press a key" in piped.stderr + piped.stdout:
            failures.append("a failure into pipes: status %d, said %r" % (piped.returncode, piped.stderr))
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("own console: waits for a key where it printed, never without a console or without a word")


if __name__ == "__main__":
    main()
