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

class TGLBaseMesh;

// A model-file reader, created for one read by the mesh owner.
class TVectorFile {
public:
    explicit TVectorFile(TGLBaseMesh& owner) : m_owner(&owner) {}
    virtual ~TVectorFile() = default;
    TVectorFile(const TVectorFile&) = delete;
    TVectorFile& operator=(const TVectorFile&) = delete;

    TGLBaseMesh& Owner() const { return *m_owner; }
    // Reads from the stream's position to its end into the owner's mesh
    // object list. Errors end the read and pass on; the stream is not rewound.
    virtual void LoadFromStream(vorlan::TStream& stream) = 0;
    // The line at which the last read ended (0 for formats without lines).
    virtual std::int64_t LineNumber() const { return 0; }

private:
    TGLBaseMesh* m_owner;
};

using TVectorFileClass = std::unique_ptr<TVectorFile> (*)(TGLBaseMesh& owner);

struct TVectorFileFormat {
    std::string Extension;  // lower case, without the dot
    std::string Description;
    TVectorFileClass VectorFileClass;
};

// The registry of model formats. Lookups search from the entry registered last
// towards the first.
class TVectorFileFormatsList {
public:
    void Add(std::string_view extension, std::string_view description, TVectorFileClass vectorFileClass);
    // The reader class of a lower-case extension, or nullptr.
    TVectorFileClass FindExt(std::string_view extension) const;
    const std::vector<TVectorFileFormat>& Items() const { return m_items; }

private:
    std::vector<TVectorFileFormat> m_items;
};

// The program's registry; holds "obj" and "objf" (TGLOBJVectorFile, see
// registerObjFormats) from its first use.
TVectorFileFormatsList& vectorFileFormats();

}  // namespace vorlan::model
