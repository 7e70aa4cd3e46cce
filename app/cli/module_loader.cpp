/*
 * Finds the preview module beside the program, loads it on first use and hands out its table of
 * entry points. The picture readers given to the document are thin forwarders, so a model that
 * needs no picture read does not cause a load through them.
 */
#include "app/cli/module_loader.h"

#include <string>

#include "convert/code_page.h"
#include "convert/error.h"
#include "convert/path_rules.h"
#include "platform/library.h"

namespace vorlan::cli {

namespace {

std::string ownFolder() { return extractFilePath(platform::ownProgramPath()); }

const PreviewModule* load() {
    const std::string folder = ownFolder();
    std::string tried;
    // The installed layout first, then the build tree's.
    for (const char* relative : {VORLAN_PREVIEW_MODULE_INSTALLED, VORLAN_PREVIEW_MODULE_BUILT}) {
        const std::string path = folder + relative;
        if (!fileExists(path)) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        std::string reason;
        void* library = platform::loadLibrary(path, reason);
        // Only a missing file moves the search on: one that exists but fails to load, or lacks the
        // symbol, ends it with its own reason.
        if (library == nullptr) throw previewModuleError(reason);
        using Entry = const PreviewModule* (*)();
        const auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "vorlan_cli_preview_module", reason));
        if (entry == nullptr) throw previewModuleError(reason);
        return entry();
    }
    throw Error("Cannot find the preview module (looked for " + tried + ")");
}

}  // namespace

const PreviewModule& loadPreviewModule() {
    // Runs once; if loading throws, the next call tries again. The code page is passed on only
    // here, so it must be chosen before the first call.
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
