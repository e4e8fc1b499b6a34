"""Byte builders for Standard MIDI Files, shared by the example generator and
the fuzzer's seed generator."""
import struct


def varlen(value):
    """A variable-length quantity, most significant group first."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def meta(kind, data, delta=0):
    """A meta event of type `kind` holding `data`."""
    return varlen(delta) + bytes([0xFF, kind]) + varlen(len(data)) + data


def chunk(kind, data):
    """A chunk: its 4-byte id, its big-endian length and its data."""
    return kind + struct.pack(">I", len(data)) + data
