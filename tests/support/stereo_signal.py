"""The signal the standalone's audio tests play into the application."""

import math
import random


def tones_and_noise(sample_rate, seconds):
    """Stereo frames: a tone on each side and some noise, each value one a
    float WAV file keeps as it is."""
    noise = random.Random(sample_rate)
    return [(0.4 * math.sin(2 * math.pi * 220 * i / sample_rate) + 0.1 * noise.uniform(-1, 1),
             0.3 * math.sin(2 * math.pi * 330 * i / sample_rate) - 0.1 * noise.uniform(-1, 1))
            for i in range(seconds * sample_rate)]
