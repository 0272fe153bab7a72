"""Comparing two renders that may round a rare sample differently in its
last bit: the chorus computes its read position from where it writes in its
delay line, and runs that differ in the line's length (the announced block
size) or in where they started writing can round a read position
differently. The same bound as the C++ tests' (support/LastBitDifferences.h):
at most one sample in 5,000 (or started part of that) may differ, by at most
one unit in the last place of a sample of up to four times full scale."""

import struct

SAMPLES_PER_DIFFERENCE_AT_MOST = 5000
LARGEST_DIFFERENCE = 2.0 ** -22


def last_bit_differences(expected, actual):
    """How many samples differ, and by how much at most."""
    differences = [abs(a - b) for a, b in zip(expected, actual) if struct.pack("<f", a) != struct.pack("<f", b)]
    return len(differences), max(differences, default=0.0)


def equal_but_for_last_bits(expected, actual):
    if len(expected) != len(actual):
        return False
    count, largest = last_bit_differences(expected, actual)
    allowed = -(-len(expected) // SAMPLES_PER_DIFFERENCE_AT_MOST)
    return count <= allowed and largest <= LARGEST_DIFFERENCE
