// Model-file readers and the registry that picks one by the extension of a
// file name. Each reader's unit names its formats in a register...Formats
// function; the registry calls those when it is first used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/stream.h"

namespace vorlan::model {

class BaseMesh;

// A model-file reader, created for one read by the mesh owner.
class ModelReader {
public:
    explicit ModelReader(BaseMesh& owner) : m_owner(&owner) {}
    virtual ~ModelReader() = default;
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    BaseMesh& owner() const { return *m_owner; }
    // Reads from the stream's position to its end into the owner's mesh
    // object list. Errors end the read and pass on; the stream is not rewound.
    virtual void loadFromStream(vorlan::Stream& stream) = 0;
    // The line at which the last read ended (0 for formats without lines).
    virtual std::int64_t lineNumber() const { return 0; }

private:
    BaseMesh* m_owner;
};

using ModelReaderMaker = std::unique_ptr<ModelReader> (*)(BaseMesh& owner);

struct ModelFormat {
    std::string extension;  // lower case, without the dot
    std::string description;
    ModelReaderMaker vectorFileClass;
};

// The registry of model formats. Lookups search from the entry registered last
// towards the first.
class ModelFormatList {
public:
    void add(std::string_view extension, std::string_view description, ModelReaderMaker vectorFileClass);
    // The reader class of a lower-case extension, or nullptr.
    ModelReaderMaker findExt(std::string_view extension) const;
    const std::vector<ModelFormat>& items() const { return m_items; }

private:
    std::vector<ModelFormat> m_items;
};

// The program's registry; holds "obj" and "objf" (ObjReader, see
// registerObjFormats) from its first use.
ModelFormatList& vectorFileFormats();

}  // namespace vorlan::model
