#!/usr/bin/python3
"""Writes chatNotification.wav, the chat sound: two soft bell tones (E6, then
A6) with a quick attack and an exponential fade, 22,050 Hz, 16-bit mono,
0.35 s in all.

  make-chat-sound.py OUTPUT
"""
import math
import struct
import sys
import wave

RATE = 22050


def tone(freq, start, length, out):
    for i in range(int(length * RATE)):
        t = i / RATE
        envelope = min(1.0, t / 0.005) * math.exp(-t * 9.0)
        value = envelope * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
        index = int(start * RATE) + i
        out[index] += value * 0.35


def main():
    samples = [0.0] * int(0.35 * RATE)
    tone(1318.5, 0.0, 0.30, samples)
    tone(1760.0, 0.09, 0.26, samples)
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


if __name__ == "__main__":
    main()
