/*
 * Byte-wise text helpers that share no state: trimming returns a view into the caller's text,
 * while replacing and case changing build new strings.
 */
#include "convert/text_rules.h"

#include <cstring>

namespace vorlan {

std::string_view trim(std::string_view text) {
    std::size_t first = 0;
    // One past the last kept character. For " a " the loops stop at first 1 and last 2, giving
    // "a"; text of blanks alone stops at first == last and gives an empty view.
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
    return text.substr(first, last - first);
}

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern is found at every position and would not move pos forward, so the loop
    // below would never end.
    if (pattern.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const auto found = text.find(pattern, pos);
        if (found == std::string_view::npos) break;
        result.append(text.substr(pos, found - pos));
        result.append(replacement);
        // Goes on behind the match, so "aaa" with "aa" replaced by "b" gives "ba".
        pos = found + pattern.size();
    }
    result.append(text.substr(pos));
    return result;
}

bool startsWith(std::string_view text, std::string_view pattern) {
    // The first character rejects almost every line without a call to memcmp.
    return !pattern.empty() && text.size() >= pattern.size() && text[0] == pattern[0] &&
           std::memcmp(text.data(), pattern.data(), pattern.size()) == 0;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace vorlan
