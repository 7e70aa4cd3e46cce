#include "model/vector_file.h"

#include <algorithm>

#include "model/obj_reader.h"

namespace vorlan::model {

void ModelFormatList::add(std::string_view extension, std::string_view description,
                                 ModelReaderMaker vectorFileClass) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    m_items.push_back({std::move(lower), std::string(description), vectorFileClass});
}

ModelReaderMaker ModelFormatList::findExt(std::string_view extension) const {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->extension == extension) return it->vectorFileClass;
    return nullptr;
}

ModelFormatList& vectorFileFormats() {
    // Filled on first use by an explicit call per reader unit: a unit that only
    // registered itself from a static initialiser could be left out of the link.
    static ModelFormatList formats = [] {
        ModelFormatList list;
        registerObjFormats(list);
        return list;
    }();
    return formats;
}

}  // namespace vorlan::model
