// The OBJ reader: Wavefront OBJ text from a byte stream into one mesh object in
// face-group mode. Bytes are characters 0..255 (no character set, no byte-order
// mark); names are stored as UTF-8 of those characters.
#pragma once

#include <cstdint>
#include <string>

#include "model/base_mesh.h"
#include "model/mesh.h"
#include "model/vector_file.h"

namespace vorlan::model {

// A rejected statement: the message and the line at which reading stopped.
// what() is the message alone.
class ObjFileError : public vorlan::Error {
public:
    ObjFileError(const std::string& message, std::int64_t lineNumber)
        : vorlan::Error(message), m_lineNumber(lineNumber) {}
    std::int64_t lineNumber() const { return m_lineNumber; }

private:
    std::int64_t m_lineNumber;
};

class ObjReader : public ModelReader {
public:
    using ModelReader::ModelReader;

    // Reads `stream` in chunks of 10240 bytes from its position to its end and
    // appends one mesh object to the owner's list. Throws ObjFileError for
    // a statement it rejects and ModelAssertion for `f` in a strip group; the
    // mesh object then keeps what was appended before.
    void loadFromStream(vorlan::Stream& stream) override;
    std::int64_t lineNumber() const override { return m_lineNumber; }

private:
    std::int64_t m_lineNumber = 0;
};

// Registers "obj" ("WaveFront model file") and "objf" ("Stripe model file");
// vectorFileFormats calls it when the registry is first used.
void registerObjFormats(ModelFormatList& formats);

}  // namespace vorlan::model
