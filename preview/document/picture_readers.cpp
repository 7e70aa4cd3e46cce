#include "preview/document/picture_readers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "convert/error.h"
#include "platform/file.h"

namespace vorlan::preview {

void checkReadable(const std::string& path) {
    std::FILE* file = platform::openStdioFile(path, "rb");
    if (!file) throw openError(path, errno);
    std::fclose(file);
}

bool hasPngSignature(const std::string& path) {
    std::ifstream in(platform::filePath(path), std::ios::binary);
    char head[8] = {};
    return in.read(head, sizeof head) && std::memcmp(head, kPngSignature, sizeof head) == 0;
}

}  // namespace vorlan::preview
