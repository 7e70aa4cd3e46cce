// The fields of a line (the `mtllib`, `map_Kd`, `v` and `vt` lines).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// Separators are U+0001..U+0020, double quotes quote a field ("" inside stands
// for one quote); the line ends at a U+0000.
std::vector<std::string> splitFields(std::string_view line);

}  // namespace vorlan
