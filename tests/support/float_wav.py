"""32-bit float stereo WAV files, written and read without third-party
modules: Python's wave module takes integer samples only."""

import array
import struct
import sys

WAVE_FORMAT_IEEE_FLOAT = 3


def write_float_wav(path, rate, frames):
    samples = array.array("f", (sample for frame in frames for sample in frame))
    if sys.byteorder == "big":
        samples.byteswap()
    data = samples.tobytes()
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, 2, rate, rate * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as file:
        file.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    """(format tag, channels, rate, samples) of a 32-bit float WAV file."""
    with open(path, "rb") as file:
        contents = file.read()
    position, fmt, data = 12, None, None
    while position + 8 <= len(contents):
        chunk, size = contents[position:position + 4], struct.unpack("<I", contents[position + 4:position + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHI", contents[position + 8:position + 16])
        elif chunk == b"data":
            data = contents[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    return fmt + (struct.unpack(f"<{len(data) // 4}f", data),)
