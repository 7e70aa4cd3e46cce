#include "preview/document/picture_readers.h"

#include <cstring>
#include <fstream>

#include "convert/error.h"
#include "platform/file.h"

namespace vorlan::preview {

void checkReadable(const std::string& path) {
    // Opened as the text files are, so a failure reads in the same words.
    std::error_code error;
    platform::InputFile::open(path, error);
    if (error) throw openError(path, error);
}

bool hasPngSignature(const std::string& path) {
    std::ifstream in(platform::filePath(path), std::ios::binary);
    char head[8] = {};
    return in.read(head, sizeof head) && std::memcmp(head, kPngSignature, sizeof head) == 0;
}

}  // namespace vorlan::preview
