/*
 * Finds a shared module relative to the running executable, opens it and forwards picture reading
 * to it. The first call to loadPreviewModule does the search and keeps the module's table of
 * function pointers; the two forwarding functions at the end go through that call, so either can
 * trigger the load and pass on its errors.
 */
#if VORLAN_WITH_PREVIEW

#include "app/cli/preview_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "convert/error.h"

namespace vorlan::cli {

namespace {

std::string ownFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) return {};
    const std::string self(path, static_cast<std::size_t>(size));
    // The slash is kept: "/opt/x/bin/vorlan-cli" gives "/opt/x/bin/", ready for a relative path.
    return self.substr(0, self.rfind('/') + 1);
}

const PreviewModule* load() {
    const std::string folder = ownFolder();
    std::string tried;
    // The installed layout first, then the build tree's.
    for (const char* relative : {VORLAN_PREVIEW_MODULE_INSTALLED, VORLAN_PREVIEW_MODULE_BUILT}) {
        const std::string path = folder + relative;
        if (::access(path.c_str(), F_OK) != 0) {
            // Only a missing file moves the search on; a file that exists but fails to load ends
            // it with an error.
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) throw Error("Cannot load the preview module: " + std::string(::dlerror()));
        using Entry = const PreviewModule* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorlan_cli_preview_module"));
        if (entry == nullptr) throw Error("Cannot load the preview module: " + std::string(::dlerror()));
        return entry();
    }
    throw Error("Cannot find the preview module (looked for " + tried + ")");
}

}  // namespace

const PreviewModule& loadPreviewModule() {
    // Initialised once, even with several threads; if load throws, the next call searches again.
    static const PreviewModule* const module = load();
    return *module;
}

}  // namespace vorlan::cli

namespace vorlan::preview::texture_detail {

// vorlan-cli's decoders: the module's, loaded when the first picture is read.
DecodedPicture decodePicture(const std::string& path, Decoder kind, const char* name) {
    if (kind == Decoder::None) return {};
    return cli::loadPreviewModule().decodePicture(path, kind, name);
}

}  // namespace vorlan::preview::texture_detail

namespace vorlan::preview {

// vorlan-cli's map reader: the module's, for the same reason.
MapPicture readMapPicture(const std::string& path) { return cli::loadPreviewModule().readMapPicture(path); }

}  // namespace vorlan::preview

#endif  // VORLAN_WITH_PREVIEW
