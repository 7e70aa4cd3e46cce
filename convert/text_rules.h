// The small text rules: trimming, replacing, the prefix test.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// Removes leading and trailing characters U+0000..U+0020.
std::string_view Trim(std::string_view text);
// Replaces every occurrence, left to right; replaced text is not scanned again.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
// The text with its ASCII letters in upper or lower case; other bytes kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Case-sensitive; an empty pattern never matches.
bool StartsWith(std::string_view text, std::string_view pattern);

}  // namespace vorlan
