// A temporary folder for tests that need real files; removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_list.h"

namespace vorlan::test {

class TempFolder {
public:
    // Names use the system's separator ("\\" on Windows, where the path rules
    // look for it) and are UTF-8.
    TempFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto folder = std::filesystem::temp_directory_path() / ("vorlan-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(folder))
                m_path = toUtf8(folder) + char(std::filesystem::path::preferred_separator);
        }
        if (m_path.empty()) throw std::runtime_error("no temporary folder");
    }
    ~TempFolder() {
        std::error_code ignored;
        // Folders made read-only by a test must become writable again to be removed.
        const std::filesystem::path root = fromUtf8(m_path);
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
    }

    static std::string toUtf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    static std::filesystem::path fromUtf8(std::string_view text) {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's full path, ending in "/".
    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + std::string(name); }

    std::string write(std::string_view name, std::string_view bytes) const {
        const std::string file = *this / name;
        std::ofstream(fromUtf8(file), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::string m_path;
};

inline std::string readBytes(const std::string& file) {
    std::ifstream in(TempFolder::fromUtf8(file), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Lines = std::vector<std::string>;

// A line list's lines, for comparing with an expected list in one assertion.
inline Lines toVector(const LineList& list) {
    Lines lines;
    for (std::size_t i = 0; i < list.size(); ++i) lines.emplace_back(list[i]);
    return lines;
}

}  // namespace vorlan::test
