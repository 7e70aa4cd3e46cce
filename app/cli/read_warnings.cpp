/*
 * Turns the notes taken while reading a text file into warning sentences that quote its name; the
 * two conditions are tested independently, so the result holds none, one or both, in that order.
 */
#include "app/cli/cli.h"

#include "convert/text_file.h"

namespace vorlan::cli {

std::vector<std::string> readWarnings(const std::string& fileName, const TextReadNotes& notes) {
    std::vector<std::string> warnings;
    const std::string file = "\"" + fileName + "\"";
    if (notes.invalidUtf8AfterBom)
        warnings.push_back(file + " is not valid UTF-8 after its byte-order mark: the document is empty");
    if (notes.endedAtZeroByte)
        warnings.push_back(file + ": the text ends at its first zero byte, at offset " +
                           std::to_string(notes.zeroByteOffset) + "; nothing after it is read");
    return warnings;
}

}  // namespace vorlan::cli
