#!/usr/bin/env python3
"""Writes tone.wav: the tests' own sample, 0.1 s of a decaying 440 Hz tone at 48 kHz, mono,
16-bit. The tests compute the same tone to compare what they hear with it."""
import math
import struct
import sys
import wave

RATE = 48000
FRAMES = 4800


def tone(n):
    return 0.5 * math.exp(-n / 1200.0) * math.sin(2.0 * math.pi * 440.0 * n / RATE)


def main(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(tone(n) * 32767.0))) for n in range(FRAMES)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tone.wav")
