#include "app/cli/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "convert/code_page.h"
#include "convert/error.h"

namespace vorlan::cli {

namespace {

std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) return {};
    const std::string self(path, static_cast<std::size_t>(size));
    return self.substr(0, self.rfind('/') + 1);
}

const PreviewModule* load() {
    const std::string folder = ownFolder();
    std::string tried;
    // The installed layout first, then the build tree's.
    for (const char* relative : {VORLAN_PREVIEW_MODULE_INSTALLED, VORLAN_PREVIEW_MODULE_BUILT}) {
        const std::string path = folder + relative;
        if (::access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) throw previewModuleError(::dlerror());
        using Entry = const PreviewModule* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorlan_cli_preview_module"));
        if (entry == nullptr) throw previewModuleError(::dlerror());
        return entry();
    }
    throw Error("Cannot find the preview module (looked for " + tried + ")");
}

}  // namespace

const PreviewModule& loadPreviewModule() {
    static const PreviewModule* const module = [] {
        const PreviewModule* loaded = load();
        loaded->useAnsiCodePage(ansiCodePage());
        return loaded;
    }();
    return *module;
}

namespace {

preview::DecodedPicture decodeInModule(const std::string& path, preview::Decoder kind, const char* name) {
    return loadPreviewModule().pictures->decodePicture(path, kind, name);
}

preview::MapPicture readMapInModule(const std::string& path) {
    return loadPreviewModule().pictures->readMapPicture(path);
}

}  // namespace

const preview::PictureReaders& modulePictureReaders() {
    static constexpr preview::PictureReaders readers{decodeInModule, readMapInModule};
    return readers;
}

}  // namespace vorlan::cli
