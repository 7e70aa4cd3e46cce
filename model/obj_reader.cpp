#include "model/obj_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include <fast_float/fast_float.h>

#include "convert/code_page.h"
#include "convert/error.h"
#include "convert/line_scan.h"

namespace vorlan::model {

namespace {

constexpr std::size_t kChunkSize = 10240;

// The text's bytes are in the ANSI code page (writeTextLines wrote them);
// names and messages are UTF-8, decoded as the open decoded the file.
std::string ansiToUtf8(std::string_view bytes) {
    std::string text(bytes.size() * 3, '\0');
    text.resize(vorlan::detail::decodeAnsi(bytes, text.data()));
    return text;
}

std::string_view stripLeading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    return text.substr(i);
}

// The position of the first `wanted` byte, or npos.
std::size_t findByte(std::string_view text, char wanted) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == wanted) return i;
    return std::string_view::npos;
}

// The text before the next `separator`; `rest` becomes what follows, stripped.
std::string_view takeUntil(std::string_view& rest, char separator) {
    const auto at = findByte(rest, separator);
    if (at == std::string_view::npos) return std::exchange(rest, {});
    const auto taken = rest.substr(0, at);
    rest = stripLeading(rest.substr(at + 1));
    return taken;
}

std::string_view takeOperand(std::string_view& rest) { return takeUntil(rest, ' '); }
std::string_view takeField(std::string_view& rest) { return takeUntil(rest, '/'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [+|-] digits [. digits] [(e|E) [+|-] digit digits]; either run of mantissa
// digits may be empty. The value is the nearest single-precision number.
bool parseFloat(std::string_view text, float& value) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const mantissa = p;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    std::uint64_t significand = 0;  // exact while digits <= 19
    while (p != end && isDigit(*p)) significand = significand * 10 + static_cast<unsigned>(*p++ - '0'), ++digits;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && isDigit(*p))
            significand = significand * 10 + static_cast<unsigned>(*p++ - '0'), ++digits, ++fractionDigits;
    }
    bool exponent = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        const char* const exponentDigits = p;
        while (p != end && isDigit(*p)) ++p;
        if (p == exponentDigits) return false;
    }
    if (p != end) return false;
    if (digits == 0) {  // ".", "-.", ".e5": a mantissa without digits reads as zero
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    // Both the significand and the power of ten are exact floats here, so one
    // division rounds correctly (the usual fast path; most coordinates take it).
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    if (!exponent && digits <= 19 && significand <= (std::uint64_t(1) << 24) && fractionDigits <= 10) {
        const float magnitude = static_cast<float>(significand) / kPowersOfTen[fractionDigits];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    // fast_float wants the sign as "-" only and at least one mantissa digit
    // before or after the point, which the checks above guarantee.
    float magnitude = 0;
    const auto result = fast_float::from_chars(mantissa, end, magnitude);
    if (result.ptr != end) {
        // Only the exponent can be out of range here; its sign decides.
        const char* e = mantissa;
        while (e != end && *e != 'e' && *e != 'E') ++e;
        const bool tiny = e + 1 < end && e[1] == '-';
        magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An index field: [+|-] decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X". Empty, malformed or outside the 32-bit signed range: 0.
std::int32_t parseIndex(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    unsigned base = 10;
    if (p != end && (*p == '$' || *p == 'x' || *p == 'X')) {
        base = 16;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p == end) return 0;
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t magnitude = 0;
    for (; p != end; ++p) {
        const int digit = base == 10 ? (isDigit(*p) ? *p - '0' : -1) : hexDigit(*p);
        if (digit < 0) return 0;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        if (magnitude > limit) return 0;
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

// The common corners "P", "P/T", "P/T/N" and "P//N" with decimal fields of at
// most nine digits (or empty), read as parseIndex reads them; false for anything
// else, which takes the general path.
bool parsePlainCorner(std::string_view text, std::int32_t (&fields)[3]) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int f = 0; f < 3; ++f) {
        std::uint32_t value = 0;
        int digits = 0;
        for (; p != end && isDigit(*p); ++p) {
            if (++digits > 9) return false;
            value = value * 10 + static_cast<unsigned>(*p - '0');
        }
        fields[f] = static_cast<std::int32_t>(value);
        if (p == end) {
            while (++f < 3) fields[f] = 0;
            return true;
        }
        if (*p != '/' || f == 2) return false;
        ++p;
    }
    return false;
}

// k = 0: absent; k > 0: k - 1; k < 0: counted back from the list's end.
std::int32_t resolveIndex(std::int32_t k, std::size_t count) {
    if (k > 0) return k - 1;
    if (k == 0) return -1;
    const std::int64_t index = static_cast<std::int64_t>(count) + k;
    return index > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(index);
}

// Letter case folded for the group-name registry: ASCII and the Latin-1
// letters, the characters that bytes 0..255 stand for.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

struct FoldedLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = foldCase(static_cast<unsigned char>(a[i]));
            const auto y = foldCase(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct RegisteredGroup {
    std::string name;  // as written, in bytes
    ObjFaceGroup* group;
};

Vector3f cornerNormal(const Vector3fList& positions, std::int32_t previous, std::int32_t corner,
                           std::int32_t next) {
    const auto count = static_cast<std::int64_t>(positions.size());
    const auto valid = [count](std::int32_t i) { return i >= 0 && i < count; };
    // A corner whose positions lie outside the list has no direction either.
    if (!valid(previous) || !valid(corner) || !valid(next)) return {};
    const Vector3f& p0 = positions[static_cast<std::size_t>(previous)];
    const Vector3f& p1 = positions[static_cast<std::size_t>(corner)];
    const Vector3f& p2 = positions[static_cast<std::size_t>(next)];
    // In double, so that short edges of small models do not underflow to a zero length.
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Collinear or coinciding positions (every corner of a polygon of one or two
    // corners among them): the zero vector, as no direction exists.
    if (!(length > 0) || !std::isfinite(length)) return {};
    // "+ 0.0" turns a negative zero into a positive one.
    return {static_cast<float>(nx / length + 0.0), static_cast<float>(ny / length + 0.0),
            static_cast<float>(nz / length + 0.0)};
}

class ObjTextParser {
public:
    ObjTextParser(vorlan::Stream& stream, MeshObject& mesh, std::int64_t& lineNumber)
        : m_stream(stream), m_mesh(mesh), m_lineNumber(lineNumber) {}

    void read() {
        m_lineNumber = 0;
        m_mesh.mode = MeshObjectMode::FaceGroups;
        while (!m_endOfInput) {
            readLine();
            processLine();
        }
        m_mesh.faceGroups.sortByMaterial();
        computeMissingNormals();
        m_mesh.positions.shrink_to_fit();
        m_mesh.texCoords.shrink_to_fit();
        m_mesh.normals.shrink_to_fit();
    }

private:
    bool loadChunk() {
        m_bufferLength = m_stream.read(m_buffer.data(), kChunkSize);
        m_bufferPosition = 0;
        m_chunkLoaded = true;
        return m_bufferLength != 0;
    }

    // Reads the next line into m_text: a view into the chunk when the line lies
    // wholly inside it and holds no tab, else a copy in the reused line buffer.
    void readLine() {
        ++m_lineNumber;
        m_line.clear();
        bool copied = false;
        if (!m_chunkLoaded) loadChunk();
        for (;;) {
            if (m_bufferPosition == m_bufferLength && !loadChunk()) {
                m_endOfInput = true;
                m_text = m_line;
                return;
            }
            const char* const start = reinterpret_cast<const char*>(m_buffer.data()) + m_bufferPosition;
            const char* const stop = reinterpret_cast<const char*>(m_buffer.data()) + m_bufferLength;
            unsigned flags = 0;
            const char* const p = findLineEnd<kLineHasTab>(start, stop, flags);
            const bool tab = (flags & kLineHasTab) != 0;
            m_bufferPosition = static_cast<std::size_t>(p - reinterpret_cast<const char*>(m_buffer.data()));
            if (p != stop && !copied && !tab) {
                m_text = std::string_view(start, static_cast<std::size_t>(p - start));
            } else {
                const std::size_t before = m_line.size();
                m_line.append(start, static_cast<std::size_t>(p - start));
                if (tab) {
                    for (std::size_t i = before; i < m_line.size(); ++i)
                        if (m_line[i] == '\t') m_line[i] = ' ';
                }
                copied = true;
                m_text = m_line;
                if (p == stop) continue;
            }
            ++m_bufferPosition;
            // The byte after a line end, in the next chunk if need be, is part
            // of it when it is CR or LF too. Loading that chunk leaves a view
            // into the old one dangling, so such a line is copied first.
            if (m_bufferPosition == m_bufferLength) {
                if (!copied) {
                    m_line.assign(m_text);
                    m_text = m_line;
                }
                if (!loadChunk()) return;
            }
            const std::uint8_t after = m_buffer[m_bufferPosition];
            if (after == 10 || after == 13) ++m_bufferPosition;
            return;
        }
    }

    [[noreturn]] void fail(const std::string& message) const { throw ObjFileError(message, m_lineNumber); }

    void processLine() {
        const std::string_view line = m_text;
        if (line.empty() || line[0] == '#' || line[0] == '$') return;
        const auto blank = findByte(line, ' ');
        const std::string_view keyword = line.substr(0, blank);
        std::string_view rest = blank == std::string_view::npos ? std::string_view() : stripLeading(line.substr(blank + 1));

        std::array<char, 7> upper{};
        if (keyword.size() < upper.size()) {
            for (std::size_t i = 0; i < keyword.size(); ++i) {
                const char c = keyword[i];
                upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            }
            const std::string_view key(upper.data(), keyword.size());
            if (key == "V") return readVector(rest, 4, m_mesh.positions);
            if (key == "VT") return readTexPoint(rest);
            if (key == "VN") return readVector(rest, 3, m_mesh.normals);
            if (key == "F") return readFace(rest);
            if (key == "G") return selectGroup(takeOperand(rest));
            if (key == "USEMTL") {
                takeOperand(rest);
                return selectGroup(m_current ? std::string_view(m_currentName) : std::string_view());
            }
            if (key == "VP" || key == "O" || key == "S" || key == "MTLLIB") return;
            if (key == "T") return readStrip(rest);
            if (key == "Q") {
                if (!m_current) fail(qLineWithoutTLineText());
                return addCorners(rest);
            }
        }
        std::string upperKeyword(keyword);
        for (char& c : upperKeyword)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        fail(unsupportedCommandText(ansiToUtf8(upperKeyword)));
    }

    void readValues(std::string_view rest, int wanted, float (&values)[4]) {
        for (int i = 0; i < wanted && !rest.empty(); ++i) {
            const auto operand = takeOperand(rest);
            if (!parseFloat(operand, values[i]))
                fail(invalidNumberText(ansiToUtf8(operand)));
        }
    }

    void readVector(std::string_view rest, int wanted, Vector3fList& list) {
        float values[4] = {0, 0, 0, 0};
        // `v` reads w and drops it.
        readValues(rest, wanted, values);
        list.push_back({values[0], values[1], values[2]});
    }

    void readTexPoint(std::string_view rest) {
        float values[4] = {0, 0, 0, 0};
        // w is read, so a bad one is refused, and dropped.
        readValues(rest, 3, values);
        m_mesh.texCoords.push_back({values[0], values[1]});
    }

    void addCorners(std::string_view rest) {
        while (!rest.empty()) {
            std::string_view fields = takeOperand(rest);
            std::int32_t indices[3];
            if (!parsePlainCorner(fields, indices)) {
                indices[0] = parseIndex(takeField(fields));
                indices[1] = parseIndex(takeField(fields));
                indices[2] = parseIndex(takeField(fields));
            }
            const auto position = indices[0];
            const auto texCoord = indices[1];
            const auto normal = indices[2];
            m_current->addCorner(resolveIndex(position, m_mesh.positions.size()),
                                 resolveIndex(normal, m_mesh.normals.size()),
                                 resolveIndex(texCoord, m_mesh.texCoords.size()));
        }
    }

    void readFace(std::string_view rest) {
        if (rest.empty()) return;
        if (!m_current) selectGroup({});
        addCorners(rest);
        m_current->polygonComplete();
    }

    void readStrip(std::string_view rest) {
        // Created in strip mode, unnamed and unregistered.
        m_current = &m_mesh.faceGroups.add<ObjFaceGroup>();
        m_current->holdRepeatsCompactly();
        m_currentName.clear();
        addCorners(rest);
    }

    void selectGroup(std::string_view name) {
        // The registry keeps, per name without regard to case, only the group
        // registered last: the only one a lookup can find.
        const auto found = m_registry.find(name);
        if (found != m_registry.end() && found->second.name == name && found->second.group->polygonSizes().empty()) {
            m_current = found->second.group;
            m_currentName = found->second.name;
            return;
        }
        auto& group = m_mesh.faceGroups.add<ObjFaceGroup>();
        group.groupName = ansiToUtf8(name);
        group.setMode(ObjFaceGroupMode::Polygons);
        // Most models write "f 7/7/7": then only the position list is held
        // while reading (BaseMesh fills the others in for whoever reads them).
        group.holdRepeatsCompactly();
        RegisteredGroup entry{std::string(name), &group};
        if (found != m_registry.end())
            found->second = std::move(entry);
        else
            m_registry.emplace(std::string(name), std::move(entry));
        m_current = &group;
        m_currentName = std::string(name);
    }

    void computeMissingNormals() {
        for (std::size_t g = 0; g < m_mesh.faceGroups.count(); ++g) {
            auto* group = dynamic_cast<ObjFaceGroup*>(&m_mesh.faceGroups[g]);
            if (!group) continue;
            group->shrinkToFit();
            if (group->mode() != ObjFaceGroupMode::Polygons) continue;
            if (group->normalsRepeatPositions()) {
                // Each corner's normal index is its position's: only a corner
                // whose position index is absent lacks a normal.
                const bool everyNormal = std::all_of(group->vertexIndices.begin(), group->vertexIndices.end(),
                                                     [](std::int32_t index) { return index >= 0; });
                if (everyNormal) continue;
                group->expandNormalIndices();
            }
            std::size_t first = 0;
            for (const std::int32_t size : group->polygonSizes()) {
                const auto n = static_cast<std::size_t>(size);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t corner = first + i;
                    if (group->normalIndices[corner] >= 0) continue;
                    const std::size_t previous = first + (i + n - 1) % n;
                    const std::size_t next = first + (i + 1) % n;
                    const Vector3f normal =
                        cornerNormal(m_mesh.positions, group->vertexIndices[previous], group->vertexIndices[corner],
                                     group->vertexIndices[next]);
                    group->normalIndices[corner] = static_cast<std::int32_t>(m_mesh.normals.push_back(normal));
                }
                first += n;
            }
        }
    }

    vorlan::Stream& m_stream;
    MeshObject& m_mesh;
    std::int64_t& m_lineNumber;

    std::array<std::uint8_t, kChunkSize> m_buffer{};
    std::size_t m_bufferLength = 0;
    std::size_t m_bufferPosition = 0;
    bool m_chunkLoaded = false;
    bool m_endOfInput = false;
    std::string m_line;
    std::string_view m_text;  // the current line

    ObjFaceGroup* m_current = nullptr;
    std::string m_currentName;  // the current group's name in bytes
    std::map<std::string, RegisteredGroup, FoldedLess> m_registry;
};

}  // namespace

void ObjReader::loadFromStream(vorlan::Stream& stream) {
    MeshObject& mesh = owner().meshObjects().add();
    ObjTextParser(stream, mesh, m_lineNumber).read();
}

void registerObjFormats(ModelFormatList& formats) {
    const ModelReaderMaker create = [](BaseMesh& owner) -> std::unique_ptr<ModelReader> {
        return std::make_unique<ObjReader>(owner);
    };
    formats.add("obj", "WaveFront model file", create);
    formats.add("objf", "Stripe model file", create);
}

}  // namespace vorlan::model
