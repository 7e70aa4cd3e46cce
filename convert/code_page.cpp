/*
 * Turns the text of a setting into one of the offered code pages and applies the environment
 * variable's choice. Parsing comes first, so a refused text throws before useAnsiCodePage is
 * reached.
 */
#include "convert/code_page.h"

#include <cstdlib>
#include <string>

#include "convert/error.h"

namespace vorlan {

unsigned parseCodePage(std::string_view text, std::string_view source) {
    // Only the plain decimal spelling: "0932" or " 932" is no setting.
    for (const unsigned number : kOfferedCodePages)
        if (text == std::to_string(number)) return number;
    throw codePageError(std::string(text), std::string(source));
}

void useCodePageFromEnvironment() {
    const char* const value = std::getenv(kCodePageVariable);
    if (value == nullptr || *value == '\0') return;
    useAnsiCodePage(parseCodePage(value, kCodePageVariable));
}

}  // namespace vorlan
