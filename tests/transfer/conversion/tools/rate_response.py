#!/usr/bin/env python3
"""Compares the spectrum of a rate-converted sound with a reference conversion of the same source.

    rate_response.py OURS.f32 REFERENCE.f32 RATE sines F1,F2,... CHANNELS
    rate_response.py OURS.f32 REFERENCE.f32 RATE sweep F0 F1 SECONDS

Both files are raw little-endian 32-bit floats at RATE (the output rate), interleaved. Sines: one
input frequency per channel; each channel's level at the frequency where the tone lands (itself
below the output's Nyquist frequency, its alias above it). Sweep (exponential, F0 to F1 over
SECONDS, as sox's synth makes it): the level of each short stretch of the output, which holds the sweep
or its alias. Up to 18 kHz ours must be within 0.5 dB of the reference; for inputs from 24 kHz up
never more than 3 dB above it (levels below -140 dB count as -140 dB). Prints one line per
measurement and exits 1 on any failure."""
import sys
import numpy as np

FLOOR = -140.0


def db(x):
    return max(FLOOR, 20.0 * np.log10(max(x, 1e-30)))


def tone_level(signal, rate, freq):
    """Peak amplitude near freq, through a Kaiser window whose side lobes lie far below the floor."""
    n = len(signal)
    window = np.kaiser(n, 30.0)
    spectrum = np.abs(np.fft.rfft(signal * window)) * 2.0 / np.sum(window)
    centre = int(round(freq * n / rate))
    span = max(8, int(n * 60.0 / rate))
    lo, hi = max(0, centre - span), min(len(spectrum), centre + span + 1)
    return float(np.max(spectrum[lo:hi]))


def judge(label, freq, ours, theirs):
    ok = True
    if freq <= 18000.0:
        ok = abs(ours - theirs) <= 0.5
    elif freq >= 24000.0:
        ok = ours <= theirs + 3.0
    print(f"{label} {freq:9.1f} Hz  ours {ours:8.2f} dB  reference {theirs:8.2f} dB  {'ok' if ok else 'FAIL'}")
    return ok


def main():
    ours_path, ref_path, rate, kind = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    ok = True
    if kind == "sines":
        freqs = [float(f) for f in sys.argv[5].split(",")]
        channels = int(sys.argv[6])
        ours = np.fromfile(ours_path, dtype="<f4").reshape(-1, channels)
        theirs = np.fromfile(ref_path, dtype="<f4").reshape(-1, channels)
        # The middle of the sound, away from both ends.
        n = min(len(ours), len(theirs))
        a, b = n // 4, n // 4 + 32768
        for c, f in enumerate(freqs):
            lands = f if f < rate / 2 else rate - f
            ok &= judge("sine", f, db(tone_level(ours[a:b, c], rate, lands)), db(tone_level(theirs[a:b, c], rate, lands)))
    else:
        f0, f1, seconds = float(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
        ours = np.fromfile(ours_path, dtype="<f4")
        theirs = np.fromfile(ref_path, dtype="<f4")
        block = 1024
        window = np.kaiser(block, 30.0)
        for start in range(block, min(len(ours), len(theirs)) - 2 * block, block):
            t = (start + block / 2) / rate
            f = f0 * (f1 / f0) ** (t / seconds)
            if 18000.0 < f < 24000.0 or f < 100.0:
                continue
            lands = f if f < rate / 2 else rate - f

            def level(x):
                spectrum = np.abs(np.fft.rfft(x[start:start + block] * window)) * 2.0 / np.sum(window)
                centre = int(round(lands * block / rate))
                return db(float(np.max(spectrum[max(0, centre - 40):centre + 41])))

            ok &= judge("sweep", f, level(ours), level(theirs))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
