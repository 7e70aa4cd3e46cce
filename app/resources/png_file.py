"""An 8-bit PNG from rows of bytes, with the standard library alone: the icon
and the sample's picture are drawn by scripts that need no image library."""

import struct
import zlib


def png_bytes(width, height, rows, alpha=False):
    """`rows` top-down, each 3 (RGB) or 4 (RGBA, when `alpha`) bytes a pixel."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
