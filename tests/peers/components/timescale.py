"""Waits and time-outs of the peers scale like the tests' own.

The test program that starts a peer passes its factor on in
VELMORA_TEST_TIME_SCALE (test_support::timeScale(); the fixture scripts set
it the same way): a peer waiting for the client, or giving it a time-out to
beat, waits that many times longer on a loaded machine. A peer started by
hand, without the variable, waits the plain times.
"""
import os


def _factor():
    try:
        return max(1.0, float(os.environ.get("VELMORA_TEST_TIME_SCALE") or 1))
    except ValueError:
        return 1.0


TIME_SCALE = _factor()


def scaled(seconds):
    """The time in seconds, scaled."""
    return seconds * TIME_SCALE
