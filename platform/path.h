// The system's path rules: which characters end a folder part of a name, the
// full path of a name, and the file tests. POSIX systems: "/" only, full paths
// made on the text alone against the working folder. Windows: "\" and the
// drive colon, full paths by GetFullPathNameW.
#pragma once

#include <string>
#include <string_view>

namespace vorlan::platform {

// The characters after which a name's last part begins ("/"; "\:" on Windows).
std::string_view pathDelimiters();

// The full path of `name` against the process's working folder ("." and ".."
// resolved, the file system not consulted); empty when none can be formed.
std::string fullPath(std::string_view name);

// The same against `baseFolder`, a full path; empty when `name` is relative
// and `baseFolder` is not a full path.
std::string fullPathAgainst(std::string_view name, std::string_view baseFolder);

// True for an existing folder that could be made the working folder (POSIX:
// with search permission).
bool canEnterFolder(const std::string& folder);

// True for an existing regular file (not a folder, device or FIFO).
bool isRegularFile(const std::string& name);

}  // namespace vorlan::platform
