"""Lines written to a scripted component's standard input, for tests that
must make it act on cue (push a message, send a stanza). Each line is
passed to the handler once the component runs."""
import asyncio
import sys


def follow_stdin(component, handler):
    loop = asyncio.get_event_loop()

    def readable():
        line = sys.stdin.readline()
        if not line:
            loop.remove_reader(sys.stdin.fileno())
            return
        line = line.strip()
        if line:
            handler(line)

    loop.add_reader(sys.stdin.fileno(), readable)
