// The eight conversion modes and the vertex rewriter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "convert/line_list.h"
#include "convert/number.h"

namespace vorlan {

struct TransformSettings {
    bool FlipTexCoords = false;
    std::int32_t AxisSign[3] = {1, 1, 1};
    std::int32_t AxisSource[3] = {0, 1, 2};
};

struct ConversionModeInfo {
    std::string_view Caption;
    TransformSettings Settings;
};

inline constexpr int kConversionModeCount = 8;
// The mode selector's entries, in order; index = ConversionMode.
extern const std::array<ConversionModeInfo, kConversionModeCount> kConversionModes;

// The settings of a mode (0..7); a mode outside that range gives mode 0's.
TransformSettings SelectTransform(int ConversionMode);

// Rebuilds `OutputLines` from `SourceLines` under the mode: `v` lines (and `vt`
// lines when FlipTexCoords is set) rewritten, every other line copied. Never
// throws for bad content. `settings` receives the mode's transform settings.
void ConvertDocument(int ConversionMode, const LineList& SourceLines, LineList& OutputLines,
                     const NumberFormat& format, TransformSettings& settings);

}  // namespace vorlan
