// The vertex rewriter's step for one line, shared by convertDocument and the
// converted-text writer (conversion_text.h), so both give the same bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/conversion.h"
#include "convert/private/number_detail.h"

namespace vorlan::detail {

// The longest line rewriteLine writes.
inline constexpr std::size_t kMaxRewrittenLine = 2 + 3 * (1 + kMaxNumberText);

// Writes the rewritten form of `line` under `settings` at `out` (room for
// kMaxRewrittenLine bytes) and returns its end, or nullptr when the line is
// copied unchanged (not a `v` line, a `vt` line without flipTexCoords, or
// too few fields). The text written is ASCII.
char* rewriteLine(std::string_view line, const TransformSettings& settings, const NumberFormat& format, char* out);

}  // namespace vorlan::detail
