#!/usr/bin/env python3
"""Writes code_page_data.cpp: the tables of the ANSI code pages that VORLAN
reads and writes without the platform's help (874, 932, 936, 949, 950,
1250-1258).

The mappings come from glibc's iconv (called through ctypes, so only the
standard library is needed), corrected where Windows's own conversion
(MultiByteToWideChar without flags; checked under Wine 8, whose tables are
Microsoft's) gives something else. Every such correction is listed below
with what Windows does.

    generate_tables.py           write code_page_data.cpp beside this script
    generate_tables.py --check   exit 1 when that file differs from what the
                                 tables give now (ctest runs this)
"""

import ctypes
import ctypes.util
import difflib
import os
import sys
import unicodedata

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "code_page_data.cpp")

# glibc's names; CP874 is its IBM874, CP936 GBK, CP949 UHC, CP950 BIG5.
ICONV_NAMES = {874: "CP874", 932: "CP932", 936: "CP936", 949: "CP949", 950: "CP950"}
for number in range(1250, 1259):
    ICONV_NAMES[number] = "CP%d" % number

# Double-byte code pages: lead bytes and the trail bytes a pair can have.
LEAD_BYTES = {
    932: [(0x81, 0x9F), (0xE0, 0xFC)],
    936: [(0x81, 0xFE)],
    949: [(0x81, 0xFE)],
    950: [(0x81, 0xFE)],
}
TRAIL_BYTES = {
    932: [(0x40, 0x7E), (0x80, 0xFC)],
    936: [(0x40, 0x7E), (0x80, 0xFE)],
    949: [(0x41, 0x5A), (0x61, 0x7A), (0x81, 0xFE)],
    950: [(0x40, 0x7E), (0xA1, 0xFE)],
}
# What a pair that is no character, and a lead byte without its trail byte,
# decode to (CPINFOEX.UnicodeDefaultChar); encoding writes "?" for a
# character the code page cannot hold, as Windows's default character is.
DEFAULT_CHARACTER = {932: 0x30FB}

# Windows: single bytes that glibc leaves undefined. 0x80..0x9F stand for
# the C1 control of the same value, the others for characters of the
# private use area; so every single byte has a character and comes back.
UNDEFINED_BYTES_C1 = {
    874: [0x81, 0x82, 0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
          0x90, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F],
    932: [0x80],
    949: [0x80],
    1250: [0x81, 0x83, 0x88, 0x90, 0x98],
    1251: [0x98],
    1252: [0x81, 0x8D, 0x8F, 0x90, 0x9D],
    1253: [0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F],
    1254: [0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E],
    1255: [0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F],
    1257: [0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F],
    1258: [0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E],
}
UNDEFINED_BYTES_PRIVATE = {
    874: {0xDB: 0xF8C1, 0xDC: 0xF8C2, 0xDD: 0xF8C3, 0xDE: 0xF8C4,
          0xFC: 0xF8C5, 0xFD: 0xF8C6, 0xFE: 0xF8C7, 0xFF: 0xF8C8},
    932: {0xA0: 0xF8F0, 0xFD: 0xF8F1, 0xFE: 0xF8F2, 0xFF: 0xF8F3},
    936: {0xFF: 0xF8F5},
    949: {0xFF: 0xF8F7},
    950: {0xFF: 0xF8F8},
    1253: {0xAA: 0xF8F9, 0xD2: 0xF8FA, 0xFF: 0xF8FB},
    1255: {0xD9: 0xF88D, 0xDA: 0xF88E, 0xDB: 0xF88F, 0xDC: 0xF890, 0xDD: 0xF891,
           0xDE: 0xF892, 0xDF: 0xF893, 0xFB: 0xF894, 0xFC: 0xF895, 0xFF: 0xF896},
    1257: {0xA1: 0xF8FC, 0xA5: 0xF8FD},
}
# Windows: a character glibc's table lacks.
EXTRA_BYTES = {1255: {0xCA: 0x05BA}}  # HEBREW POINT HOLAM HASER FOR VAV

# Windows: the user-defined areas (and in 936 every other pair GBK leaves
# free) stand for characters of the private use area. Each run: the pairs
# from FIRST to LAST (byte order, trail bytes of the code page only) that
# glibc leaves undefined take the code points FROM..TO in order.
PRIVATE_PAIRS = {
    936: [(0xA140, 0xA2A0, 0xE4C6, 0xE585), (0xA2AB, 0xA2FE, 0xE766, 0xE771),
          (0xA340, 0xA4A0, 0xE586, 0xE645), (0xA4F4, 0xA4FE, 0xE772, 0xE77C),
          (0xA540, 0xA5A0, 0xE646, 0xE6A5), (0xA5F7, 0xA5FE, 0xE77D, 0xE784),
          (0xA640, 0xA6A0, 0xE6A6, 0xE705), (0xA6B9, 0xA6FE, 0xE785, 0xE79F),
          (0xA740, 0xA7A0, 0xE706, 0xE765), (0xA7C2, 0xA9FE, 0xE7A0, 0xE80F),
          (0xAAA1, 0xAFFE, 0xE000, 0xE233), (0xD7FA, 0xD7FE, 0xE810, 0xE814),
          (0xF8A1, 0xFDFE, 0xE234, 0xE467), (0xFE50, 0xFEA0, 0xE815, 0xE864),
          (0xFEA1, 0xFEFE, 0xE468, 0xE4C5)],
    949: [(0xC9A1, 0xC9FE, 0xE000, 0xE05D), (0xFEA1, 0xFEFE, 0xE05E, 0xE0BB)],
    950: [(0x8140, 0x8DFE, 0xEEB8, 0xF6B0), (0x8E40, 0xA0FE, 0xE311, 0xEEB7),
          (0xFA40, 0xFEFE, 0xE000, 0xE310)],
}

# A character that several byte sequences decode to is written as glibc
# writes it, except where Windows writes another of them.
PREFERRED_ENCODING = {
    950: {0x2550: 0xF9F9, 0x255E: 0xF9E9, 0x2561: 0xF9EB, 0x256A: 0xF9EA},
}

NOT_A_CHARACTER = 0xFFFF  # marks a lead byte, and a pair that is no character


class Iconv:
    """One glibc conversion, applied to one short byte string at a time."""

    _libc = None

    def __init__(self, to_code, from_code):
        if Iconv._libc is None:
            libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
            libc.iconv_open.restype = ctypes.c_void_p
            libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
            libc.iconv.restype = ctypes.c_size_t
            libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p),
                                   ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_void_p),
                                   ctypes.POINTER(ctypes.c_size_t)]
            Iconv._libc = libc
        self._handle = Iconv._libc.iconv_open(to_code.encode(), from_code.encode())
        if self._handle in (None, ctypes.c_void_p(-1).value):
            raise SystemExit("iconv has no conversion from %s to %s" % (from_code, to_code))

    def __call__(self, data):
        """The converted bytes, or None when iconv refuses any of `data`."""
        libc = Iconv._libc
        failed = ctypes.c_size_t(-1).value
        libc.iconv(self._handle, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        target = ctypes.create_string_buffer(64)
        source_at = ctypes.c_void_p(ctypes.addressof(source))
        source_left = ctypes.c_size_t(len(data))
        target_at = ctypes.c_void_p(ctypes.addressof(target))
        target_left = ctypes.c_size_t(64)
        if libc.iconv(self._handle, ctypes.byref(source_at), ctypes.byref(source_left),
                      ctypes.byref(target_at), ctypes.byref(target_left)) == failed:
            return None
        if libc.iconv(self._handle, None, None, ctypes.byref(target_at), ctypes.byref(target_left)) == failed:
            return None
        return target.raw[:64 - target_left.value]


def in_ranges(value, ranges):
    return any(low <= value <= high for low, high in ranges)


class CodePage:
    def __init__(self, number):
        self.number = number
        self.name = ICONV_NAMES[number]
        self.double_byte = number in LEAD_BYTES
        self._decoder = Iconv("UTF-16LE", self.name)
        self._encoder = Iconv(self.name, "UTF-16LE")
        self.singles = {}  # byte 0x80..0xFF -> code point (NOT_A_CHARACTER for a lead byte)
        self.pairs = {}    # lead << 8 | trail -> code point, for the pairs that are characters
        self.decode_only = []  # byte sequences (int) whose character is written otherwise

    def glibc_character(self, data):
        """The one character glibc decodes `data` to, or None."""
        text = self._decoder(data)
        if text is None or len(text) != 2:
            return None
        return int.from_bytes(text, "little")

    def glibc_encoding(self, code_point):
        data = self._encoder(code_point.to_bytes(2, "little"))
        return int.from_bytes(data, "big") if data else None

    def is_lead(self, byte):
        return self.double_byte and in_ranges(byte, LEAD_BYTES[self.number])

    def build(self):
        number = self.number
        for byte in range(0x80):
            assert self.glibc_character(bytes([byte])) == byte, (number, byte)
        for byte in range(0x80, 0x100):
            character = self.glibc_character(bytes([byte]))
            if self.is_lead(byte):
                assert character is None, (number, hex(byte))
                character = NOT_A_CHARACTER
            elif byte in UNDEFINED_BYTES_C1.get(number, []):
                assert character is None, (number, hex(byte))
                character = byte
            elif byte in UNDEFINED_BYTES_PRIVATE.get(number, {}):
                assert character is None, (number, hex(byte))
                character = UNDEFINED_BYTES_PRIVATE[number][byte]
            elif byte in EXTRA_BYTES.get(number, {}):
                assert character is None, (number, hex(byte))
                character = EXTRA_BYTES[number][byte]
            assert character is not None, "%d: byte %02X has no character" % (number, byte)
            self.singles[byte] = character
        if self.double_byte:
            self._build_pairs()
        self._choose_encodings()

    def _build_pairs(self):
        number = self.number
        free = []  # pairs with proper trail bytes that glibc leaves undefined, in byte order
        for lead in range(0x80, 0x100):
            for trail in range(0x100):
                character = self.glibc_character(bytes([lead, trail]))
                proper = self.is_lead(lead) and in_ranges(trail, TRAIL_BYTES[number])
                if character is not None:
                    assert proper, "%d: glibc decodes %02X%02X" % (number, lead, trail)
                    self.pairs[lead << 8 | trail] = character
                elif proper:
                    free.append(lead << 8 | trail)
        for first, last, start, end in PRIVATE_PAIRS.get(number, []):
            run = [pair for pair in free if first <= pair <= last]
            assert len(run) == end - start + 1, (number, hex(first), len(run))
            for offset, pair in enumerate(run):
                self.pairs[pair] = start + offset

    def _choose_encodings(self):
        sources = {}
        for byte, character in self.singles.items():
            if character != NOT_A_CHARACTER:
                sources.setdefault(character, []).append(byte)
        for pair, character in self.pairs.items():
            sources.setdefault(character, []).append(pair)
        preferred = PREFERRED_ENCODING.get(self.number, {})
        for character, encodings in sorted(sources.items()):
            if len(encodings) == 1:
                continue
            chosen = preferred.get(character, self.glibc_encoding(character))
            assert chosen in encodings, (self.number, hex(character))
            self.decode_only.extend(encoding for encoding in encodings if encoding != chosen)
        self.decode_only.sort()


# Characters written into the file as they are; everything else as \uXXXX.
PLAIN_CATEGORIES = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
                    "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So"}


def literal_text(code_points):
    out = []
    for code_point in code_points:
        character = chr(code_point)
        plain = (code_point >= 0x80 and code_point != NOT_A_CHARACTER
                 and unicodedata.category(character) in PLAIN_CATEGORIES
                 and unicodedata.bidirectional(character) not in ("R", "AL", "AN")
                 and unicodedata.east_asian_width(character) != "A")
        out.append(character if plain else "\\u%04X" % code_point)
    return "".join(out)


def literal_lines(code_points, indent, per_line):
    lines = []
    for at in range(0, len(code_points), per_line):
        lines.append('%su"%s"' % (indent, literal_text(code_points[at:at + per_line])))
    return lines


def render(pages):
    out = [
        "// Generated by convert/code_pages/generate_tables.py from glibc's iconv and the",
        "// differences of Windows's own conversion listed there; not edited by hand.",
        "// U+FFFF marks a lead byte among the single bytes and, in a row of pairs, a",
        "// pair that is no character.",
        '#include "convert/private/code_page_tables.h"',
        "",
        "namespace vorlan::detail {",
        "",
        "namespace {",
        "",
    ]
    for page in pages:
        number = page.number
        out.append("// Code page %d (glibc %s)." % (number, page.name))
        out.append("constexpr char16_t kSingles%d[] =" % number)
        highs = [page.singles[byte] for byte in range(0x80, 0x100)]
        lines = literal_lines(highs, "    ", 16)
        lines[-1] += ";"
        out.extend(lines)
        out.append("static_assert(std::size(kSingles%d) == 129);" % number)
        if page.double_byte:
            leads = [lead for lead in range(0x80, 0x100) if page.is_lead(lead)]
            for lead in leads:
                row = [page.pairs.get(lead << 8 | trail, NOT_A_CHARACTER) for trail in range(0x40, 0x100)]
                out.append("constexpr char16_t kRow%d_%02X[] =" % (number, lead))
                lines = literal_lines(row, "    ", 48)
                lines[-1] += ";"
                out.extend(lines)
            out.append("constexpr const char16_t* kRows%d[128] = {" % number)
            for at in range(0x80, 0x100, 8):
                cells = []
                for lead in range(at, at + 8):
                    cells.append("kRow%d_%02X" % (number, lead) if page.is_lead(lead) else "nullptr")
                out.append("    " + ", ".join(cells) + ",")
            out.append("};")
            for lead in leads:
                out.append("static_assert(std::size(kRow%d_%02X) == 193);" % (number, lead))
        if page.decode_only:
            out.append("constexpr std::uint16_t kDecodeOnly%d[] = {" % number)
            for at in range(0, len(page.decode_only), 12):
                out.append("    " + " ".join("0x%04X," % value for value in page.decode_only[at:at + 12]))
            out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const CodePageData kCodePageData[kCodePageCount] = {")
    for page in pages:
        number = page.number
        rows = "kRows%d" % number if page.double_byte else "nullptr"
        default = DEFAULT_CHARACTER.get(number, 0x3F)
        if page.decode_only:
            decode_only = "kDecodeOnly%d, std::size(kDecodeOnly%d)" % (number, number)
        else:
            decode_only = "nullptr, 0"
        out.append("    {%d, kSingles%d, %s, 0x%04X, %s}," % (number, number, rows, default, decode_only))
    out.append("};")
    out.append("")
    out.append("}  // namespace vorlan::detail")
    return "\n".join(out) + "\n"


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        raise SystemExit(__doc__)
    pages = []
    for number in sorted(ICONV_NAMES):
        page = CodePage(number)
        page.build()
        pages.append(page)
    text = render(pages)
    if check:
        with open(OUTPUT, encoding="utf-8") as existing:
            old = existing.read()
        if old != text:
            sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), text.splitlines(True),
                                                       OUTPUT, "generated now", n=1))
            print("%s differs from what glibc's tables give now; run %s" % (OUTPUT, sys.argv[0]))
            return 1
        return 0
    with open(OUTPUT, "w", encoding="utf-8") as target:
        target.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
