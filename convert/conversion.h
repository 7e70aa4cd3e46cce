// The eight conversion modes and the vertex rewriter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "convert/line_list.h"
#include "convert/number.h"

namespace vorlan {

struct TransformSettings {
    bool flipTexCoords = false;
    std::int32_t axisSign[3] = {1, 1, 1};
    std::int32_t axisSource[3] = {0, 1, 2};
};

struct ConversionModeInfo {
    std::string_view caption;
    TransformSettings settings;
};

inline constexpr int kConversionModeCount = 8;
// The mode selector's entries, in order; index = ConversionMode.
extern const std::array<ConversionModeInfo, kConversionModeCount> kConversionModes;

// The settings of a mode (0..7); a mode outside that range gives mode 0's.
TransformSettings selectTransform(int conversionMode);

// Rebuilds `outputLines` from `sourceLines` under the mode: `v` lines (and `vt`
// lines when flipTexCoords is set) rewritten, every other line copied. Never
// throws for bad content. `settings` receives the mode's transform settings.
void convertDocument(int conversionMode, const LineList& sourceLines, LineList& outputLines,
                     const NumberFormat& format, TransformSettings& settings);

}  // namespace vorlan
