// The small text rules: trimming, replacing, the prefix test.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// Removes leading and trailing characters U+0000..U+0020.
std::string_view trim(std::string_view text);
// Replaces every occurrence, left to right; replaced text is not scanned again.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
// The text with its ASCII letters in upper or lower case; other bytes kept.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
// Case-sensitive; an empty pattern never matches.
bool startsWith(std::string_view text, std::string_view pattern);

}  // namespace vorlan
