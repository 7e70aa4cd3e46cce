/*
 * Converts a document's vertex lines: a mode number picks a row of settings, and under them
 * positions have their axes permuted and negated and texture coordinates may be mirrored.
 * convertDocument walks the source lines and offers those starting with `v` to rewriteLine, which
 * formats the new text into the output's own storage. A null from rewriteLine means that the
 * source line is kept as it is.
 */
#include "convert/conversion.h"

#include "convert/conversion_detail.h"
#include "convert/line_storage.h"
#include "convert/number_detail.h"
#include "convert/text_detail.h"

namespace vorlan {

// Each row holds flipTexCoords, axisSign and axisSource. Output axis i takes input axis
// axisSource[i], and axisSign[i] applies after that pick: row 1 turns (1, 2, 3) into (-2, -1, -3).
const std::array<ConversionModeInfo, kConversionModeCount> kConversionModes = {{
    {"None", {false, {1, 1, 1}, {0, 1, 2}}},
    {"KELDRA 4.0 -> KELDRY 5.0", {false, {-1, -1, -1}, {1, 0, 2}}},
    {"KELDRA 5.0.137-140-> KELDRY 5.0", {true, {1, 1, 1}, {0, 1, 2}}},
    {"KELDRA 5.0.144 -> KELDRY 5.0", {true, {1, -1, -1}, {0, 1, 2}}},
    {"KELDRY 5.0 -> Right-Hand coordinate", {false, {1, 1, 1}, {1, 2, 0}}},
    {"Right-Hand coordinate -> KELDRY 5.0", {false, {1, 1, 1}, {2, 0, 1}}},
    {"KELDRY 5.0 -> Left Hand coordinate", {false, {-1, 1, -1}, {1, 2, 0}}},
    {"Left Hand coordinate -> KELDRY 5.0", {false, {-1, 1, -1}, {2, 0, 1}}},
}};

TransformSettings selectTransform(int conversionMode) {
    // Checked before the cast below, which would turn a negative mode into a huge index.
    if (conversionMode < 0 || conversionMode >= kConversionModeCount) conversionMode = 0;
    return kConversionModes[static_cast<std::size_t>(conversionMode)].settings;
}

namespace {

// Reads fields 1..count of a line (field 0 is the keyword) as doubles; false
// when the line has fewer fields.
template <int Count>
bool readCoordinates(std::string_view line, const NumberFormat& format, double (&values)[Count]) {
    detail::FieldCursor fields(line);
    std::string_view field;
    if (!fields.next(field)) return false;
    // Fields beyond Count are ignored; on false, `values` may be partly filled.
    for (int i = 0; i < Count; ++i) {
        if (!fields.next(field)) return false;
        values[i] = detail::parseNumberAsDouble(field, format);
    }
    return true;
}

}  // namespace

namespace detail {

char* rewriteLine(std::string_view line, const TransformSettings& settings, const NumberFormat& format, char* out) {
    if (settings.flipTexCoords && line.size() >= 3 && line[0] == 'v' && line[1] == 't' && line[2] == ' ') {
        double uv[2];
        // Parsing comes before the first write, so a null return leaves `out` untouched for the
        // caller to reuse.
        if (!readCoordinates(line, format, uv)) return nullptr;
        char* p = out;
        *p++ = 'v';
        *p++ = 't';
        for (double value : uv) {
            *p++ = ' ';
            // Both coordinates are mirrored, 0.25 becoming 0.75.
            p = writeNumber(p, 1.0L - static_cast<long double>(value), format);
        }
        return p;
    }
    // Keywords such as `vn` fail this test and end in the null return. Mode 0 still passes here,
    // so its numbers are reformatted too.
    if (line.size() >= 2 && line[0] == 'v' && line[1] == ' ') {
        double c[3];
        if (!readCoordinates(line, format, c)) return nullptr;
        char* p = out;
        *p++ = 'v';
        for (int axis = 0; axis < 3; ++axis) {
            *p++ = ' ';
            // A sign of +1 or -1 makes the extended product the double itself.
            const double value = settings.axisSign[axis] < 0 ? -c[settings.axisSource[axis]]
                                                             : c[settings.axisSource[axis]];
            p = writeNumber(p, value, format);
        }
        return p;
    }
    return nullptr;
}

}  // namespace detail

void convertDocument(int conversionMode, const LineList& sourceLines, LineList& outputLines,
                     const NumberFormat& format, TransformSettings& settings) {
    settings = selectTransform(conversionMode);
    // Built apart and moved at the end, so `outputLines` may be the same list as `sourceLines`.
    LineList output;
    auto& out = LineListAccess::storage(output);
    const auto* source = LineListAccess::storage(sourceLines);
    if (source != nullptr) {
        // Copied lines keep pointing into the source's blocks.
        out.blocks = source->blocks;
        out.lines.reserve(source->lines.size());
    }
    const std::size_t count = source != nullptr ? source->lines.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = source->lines[i].view();
        if (line.empty() || line[0] != 'v') {
            out.lines.push_back(source->lines[i]);
            continue;
        }
        // rewriteLine checks no bounds, so the longest possible result needs room beforehand; only
        // a successful rewrite is committed, at its real length.
        char* const start = out.reserveBytes(detail::kMaxRewrittenLine);
        if (char* const end = detail::rewriteLine(line, settings, format, start)) {
            out.commit(static_cast<std::size_t>(end - start));
            out.lines.push_back(LineSpan::at(start, static_cast<std::size_t>(end - start)));
            continue;
        }
        out.lines.push_back(source->lines[i]);
    }
    outputLines = std::move(output);
}

}  // namespace vorlan
