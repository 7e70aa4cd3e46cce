// DICOM files whose pixel data is run-length coded (the RLE Lossless transfer
// syntax), which GraphicsMagick's coder does not return. The data set is read
// far enough to find the picture's description and its first frame; each byte
// plane of the frame is a PackBits segment. Files of every other transfer
// syntax stay with GraphicsMagick.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "convert/error.h"
#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

constexpr std::string_view kRleTransferSyntax = "1.2.840.10008.1.2.5";

// What readDataSet gathers before any pixel is unpacked. The initial values stand for attributes
// the data set does not carry.
struct DicomPicture {
    std::uint32_t samples = 1;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint32_t bitsAllocated = 8;
    // 0 means not given; composeColours then takes bitsAllocated instead.
    std::uint32_t bitsStored = 0;
    std::uint32_t frames = 1;
    std::string photometric;
    std::string frame;  // the first frame's run-length data
    bool hasPixels = false;
};

// A little-endian cursor over bytes it does not own: the path and the bytes must outlive it, and
// so must the bytes behind every view that take returns. Reading past the end throws through need,
// so callers need no length checks of their own.
class DicomReader {
public:
    DicomReader(const std::string& path, std::string_view bytes) : m_path(path), m_bytes(bytes) {}

    bool atEnd() const { return m_at >= m_bytes.size(); }
    std::size_t at() const { return m_at; }
    // Not checked against the size; callers test the size or atEnd before they read on.
    void seek(std::size_t at) { m_at = at; }

    std::uint32_t u16() {
        need(2);
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_at);
        m_at += 2;
        return p[0] | (p[1] << 8);
    }
    std::uint32_t u32() {
        // The low half is read in a statement of its own, because the order of two u16 calls
        // within one expression is not fixed.
        const std::uint32_t low = u16();
        return low | (u16() << 16);
    }
    std::string_view take(std::size_t count) {
        need(count);
        const std::string_view part = m_bytes.substr(m_at, count);
        m_at += count;
        return part;
    }
    [[noreturn]] void fail(const std::string& reason) const { throw pictureError(m_path, reason); }

private:
    void need(std::size_t count) const {
        // Compared by subtraction, so that a huge count from the file cannot wrap a sum. This
        // holds while m_at is not past the end.
        if (count > m_bytes.size() - m_at) fail("the file is cut short: it ends inside its DICOM data set");
    }
    const std::string& m_path;
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

struct Element {
    std::uint32_t group = 0;
    std::uint32_t number = 0;
    std::uint32_t length = 0;  // 0xFFFFFFFF: undefined, ends at a delimiter
};

constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

// Explicit VR little endian: the VRs below carry two reserved bytes and a
// 32-bit length, all others a 16-bit length. Item tags (FFFE) carry no VR.
Element readElement(DicomReader& in) {
    Element e;
    e.group = in.u16();
    e.number = in.u16();
    // Items and delimiters go straight from the tag to a 32-bit length; reading a VR here would
    // swallow half of that length.
    if (e.group == 0xFFFE) {
        e.length = in.u32();
        return e;
    }
    const std::string_view vr = in.take(2);
    static constexpr std::string_view kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    bool isLong = false;
    for (std::string_view v : kLong) isLong = isLong || v == vr;
    if (isLong) {
        in.take(2);
        e.length = in.u32();
    } else {
        e.length = in.u16();
    }
    return e;
}

void skipUndefined(DicomReader& in, int depth);

// Skips an element's value; one of undefined length is a sequence of items.
void skipValue(DicomReader& in, const Element& e, int depth) {
    // A known length is stepped over in one go, even for a sequence, so only undefined lengths
    // lead to recursion.
    if (e.length != kUndefined) {
        in.take(e.length);
        return;
    }
    skipUndefined(in, depth);
}

// Works in turns with skipValue: an item or sequence of undefined length inside this one comes
// back here one level deeper. A sequence and its item, both undefined, thus use two levels. The
// limit keeps a crafted or damaged nesting from exhausting the stack, and data that ends before a
// delimiter throws in the reader.
void skipUndefined(DicomReader& in, int depth) {
    if (depth > 16) in.fail("its DICOM sequences are nested too deep");
    for (;;) {
        const Element e = readElement(in);
        if (e.group == 0xFFFE && (e.number == 0xE0DD || e.number == 0xE00D)) return;  // end of sequence or item
        skipValue(in, e, depth + 1);
    }
}

// Takes the value by its length, not its VR. Any other length is skipped so that the reader stands
// at the next element, and counts as 0; an empty value therefore replaces a default by 0.
std::uint32_t numberValue(DicomReader& in, const Element& e) {
    if (e.length == 2) return in.u16();
    if (e.length == 4) return in.u32();
    skipValue(in, e, 0);
    return 0;
}

// DICOM pads text to an even length with a space or a zero byte; the padding must go, or
// comparisons such as the one with kRleTransferSyntax would fail.
std::string textValue(DicomReader& in, const Element& e) {
    std::string text(in.take(e.length));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

// Tells decodeWithMagick which DICOM files to hand to decodeRunLengthDicom. Whatever cannot be
// settled here, including a file that does not open, answers false and leaves the file to
// GraphicsMagick.
bool isRunLengthDicom(const std::string& path) {
    // The transfer syntax sits in the file meta group right after the preamble.
    std::ifstream file(platform::filePath(path), std::ios::binary);
    // Only this much of the file is looked at. An element running past it makes the reader throw,
    // which the catch below turns into false.
    std::string bytes(4096, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    // 132 is the 128-byte preamble plus the four letters of the mark.
    if (bytes.size() < 132 || bytes.compare(128, 4, "DICM") != 0) return false;
    DicomReader in(path, bytes);
    in.seek(132);
    try {
        while (!in.atEnd()) {
            const std::size_t start = in.at();
            const Element e = readElement(in);
            // The meta group is over without a transfer syntax, so the search ends; later groups
            // may be coded by other rules than readElement knows.
            if (e.group != 0x0002) {
                in.seek(start);
                return false;
            }
            if (e.number == 0x0010) return textValue(in, e) == kRleTransferSyntax;
            skipValue(in, e, 0);
        }
    } catch (const Error&) {
    }
    return false;
}

namespace {

// The picture's attributes and its first frame, from the data set after the
// 128-byte preamble and "DICM".
DicomPicture readDataSet(DicomReader& in) {
    in.seek(132);
    DicomPicture picture;
    // Stops at the first pixel data. Elements stand in ascending tag order, so the picture's
    // description in group 0028 has been read by then.
    while (!in.atEnd() && !picture.hasPixels) {
        const Element e = readElement(in);
        // Group in the high half, number in the low: group 0x0028 and number 0x0010 give
        // 0x00280010, the rows.
        const std::uint32_t tag = (e.group << 16) | e.number;
        switch (tag) {
            case 0x00280002: picture.samples = numberValue(in, e); break;
            case 0x00280004: picture.photometric = textValue(in, e); break;
            // The frame count is stored as decimal text, unlike the binary numbers around it. Text
            // without a number gives 0, which is handled like a single frame.
            case 0x00280008: picture.frames = static_cast<std::uint32_t>(std::atoi(textValue(in, e).c_str())); break;
            case 0x00280010: picture.rows = numberValue(in, e); break;
            case 0x00280011: picture.columns = numberValue(in, e); break;
            case 0x00280100: picture.bitsAllocated = numberValue(in, e); break;
            case 0x00280101: picture.bitsStored = numberValue(in, e); break;
            case 0x7FE00010: {
                if (e.length != kUndefined) in.fail("its run-length pixel data is not split into fragments");
                // The first item is the table of frame offsets; a single frame may
                // span several fragments, several frames take one each.
                for (bool table = true;; table = false) {
                    const Element item = readElement(in);
                    // Anything but an item of known length ends the fragments, normally the
                    // sequence delimiter.
                    if (item.group != 0xFFFE || item.number != 0xE000 || item.length == kUndefined) break;
                    const std::string_view fragment = in.take(item.length);
                    // The offset table is taken, even when empty, but not used, as only the first
                    // frame is wanted.
                    if (table) continue;
                    picture.frame.append(fragment);
                    // The reader is left inside the pixel data here, which does no harm because
                    // hasPixels ends the outer loop.
                    if (picture.frames > 1) break;
                }
                picture.hasPixels = true;
                break;
            }
            default: skipValue(in, e, 0);
        }
    }
    if (!picture.hasPixels) in.fail("the DICOM file holds no pixel data");
    return picture;
}

bool isGrey(const DicomPicture& picture) {
    return picture.photometric == "MONOCHROME1" || picture.photometric == "MONOCHROME2";
}

// The frame's segments unpacked: one plane per byte of every sample, the most
// significant byte first.
std::vector<std::vector<std::uint8_t>> unpackSegments(const std::string& path, const DicomReader& in,
                                                      const DicomPicture& picture) {
    // One segment per byte of a sample: 16-bit RGB gives 3 * 2 = 6. The caller has admitted only 1
    // or 3 samples of 8 or 16 bits, so the count is 1 to 6 and stays within the offsets array.
    const std::uint32_t segmentCount = picture.samples * (picture.bitsAllocated / 8);
    if (picture.frame.size() < 64) in.fail("the file is cut short: it ends inside its run-length header");
    DicomReader header(path, picture.frame);
    // The header is sixteen 32-bit numbers, 64 bytes: the segment count, then fifteen offsets
    // counted from the start of the frame.
    if (header.u32() != segmentCount) in.fail("its run-length frame has the wrong number of segments");
    std::uint32_t offsets[16] = {};
    for (std::uint32_t i = 0; i < 15; ++i) offsets[i] = header.u32();
    // A segment ends where the next begins. Putting the frame's size behind the last offset lets
    // the loop treat the last segment like the others.
    offsets[segmentCount] = static_cast<std::uint32_t>(picture.frame.size());

    // The size test below comes before the planes are allocated, so a tiny file cannot claim a
    // huge picture. Two bytes yield at most 128, or 64 for each byte: a 100 x 100 plane of 10000
    // bytes needs at least 157.
    const std::size_t pixels = std::size_t{picture.columns} * picture.rows;
    // A PackBits pair stands for at most 128 bytes.
    if (std::uint64_t{picture.frame.size()} * 64 < std::uint64_t{pixels} * segmentCount)
        in.fail("the file is cut short: its run-length data cannot hold " + std::to_string(picture.columns) + " x " +
                std::to_string(picture.rows) + " pixels");
    std::vector<std::vector<std::uint8_t>> planes(segmentCount, std::vector<std::uint8_t>(pixels));
    for (std::uint32_t s = 0; s < segmentCount; ++s) {
        // Each segment must start behind the header, not end before it starts, and end within the
        // frame; the subtraction in the substr call relies on this.
        if (offsets[s] < 64 || offsets[s] > offsets[s + 1] || offsets[s + 1] > picture.frame.size())
            in.fail("its run-length segment offsets are out of order");
        std::size_t at = 0;
        if (!unpackBits(std::string_view(picture.frame).substr(offsets[s], offsets[s + 1] - offsets[s]), at,
                        planes[s].data(), pixels))
            in.fail("a run-length segment holds more or less than its pixels");
    }
    return planes;
}

// The planes' samples as B G R x pixels: grey, RGB, or full-range YCbCr.
void composeColours(const DicomPicture& picture, const std::vector<std::vector<std::uint8_t>>& planes,
                    DecodedPicture& out) {
    const bool twoBytes = picture.bitsAllocated == 16;
    const std::uint32_t stored = picture.bitsStored ? picture.bitsStored : picture.bitsAllocated;
    // Keeps the top 8 of the stored bits: 12 stored bits shift by 4, so 4095 becomes 255. With 8
    // or fewer nothing is shifted.
    const int shift = stored > 8 ? static_cast<int>(stored) - 8 : 0;
    auto sample = [&](std::uint32_t index, std::size_t pixel) -> std::uint8_t {
        if (!twoBytes) return planes[index][pixel];
        // A 16-bit sample lies in two planes, high byte first: sample 1 is in planes 2 and 3.
        const unsigned value = (planes[index * 2][pixel] << 8) | planes[index * 2 + 1][pixel];
        // Bits set above the stored ones could exceed a byte after the shift; the minimum caps
        // them at 255 where the cast would wrap.
        return static_cast<std::uint8_t>(std::min(255u, value >> shift));
    };
    const bool grey = isGrey(picture);
    const std::size_t pixels = std::size_t{picture.columns} * picture.rows;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* color = out.color.data() + i * 4;
        if (grey) {
            std::uint8_t v = sample(0, i);
            // In MONOCHROME1 the lowest value is white, so it is inverted.
            if (picture.photometric == "MONOCHROME1") v = static_cast<std::uint8_t>(255 - v);
            color[0] = color[1] = color[2] = v;
        } else if (picture.photometric == "RGB") {
            color[0] = sample(2, i);
            color[1] = sample(1, i);
            color[2] = sample(0, i);
        } else {
            // Chroma is centred on 128. With y 100, cb 128 and cr 228, the centred values are 0
            // and 100, giving blue 100, green 29 and red 240.
            const double y = sample(0, i), cb = sample(1, i) - 128.0, cr = sample(2, i) - 128.0;
            // Adding 0.5 before the cast cuts off the fraction rounds to the nearest value.
            auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
            color[0] = clamp(y + 1.772 * cb);
            color[1] = clamp(y - 0.344136 * cb - 0.714136 * cr);
            color[2] = clamp(y + 1.402 * cr);
        }
    }
}

}  // namespace

DecodedPicture decodeRunLengthDicom(const std::string& path) {
    std::ifstream file(platform::filePath(path), std::ios::binary);
    if (!file) throw openError(path, errno);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The reader only views the bytes, so they stay alive in this function until it returns; the
    // frame in picture is a copy.
    DicomReader in(path, bytes);
    const DicomPicture picture = readDataSet(in);

    const bool rgb = picture.photometric == "RGB" || picture.photometric == "YBR_FULL";
    // unpackSegments and composeColours depend on this test: it bounds the segment count, and it
    // leaves YBR_FULL as the only case for the last colour branch.
    if (!((isGrey(picture) && picture.samples == 1) || (rgb && picture.samples == 3)) ||
        (picture.bitsAllocated != 8 && picture.bitsAllocated != 16))
        in.fail("run-length DICOM pictures of " + std::to_string(picture.samples) + " samples of " +
                std::to_string(picture.bitsAllocated) + " bits (" + picture.photometric + ") are not read");
    // Must come before unpackSegments, which allocates planes of this size.
    checkPictureSize(path, picture.columns, picture.rows);

    const auto planes = unpackSegments(path, in, picture);
    DecodedPicture out;
    allocatePicture(path, out, picture.columns, picture.rows);
    composeColours(picture, planes, out);
    return out;
}

}  // namespace vorlan::preview::texture_detail
