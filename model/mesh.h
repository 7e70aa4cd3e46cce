// The mesh model: a list of mesh objects, each with flat lists of positions,
// normals and texture coordinates and an ordered list of face groups whose
// corners index into those lists.
//
// Index convention: every index is a 32-bit signed integer, 0-based into one of
// the mesh object's lists. For normal and texture-coordinate indices -1 means
// the corner has none. Nothing here validates an index; whoever reads through
// one (the drawing in draw.h, the reader's normal pass) checks it first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/error.h"
#include "convert/stream.h"
#include "model/pod_list.h"

namespace vorlan::model {

// Positions and normals are (x, y, z).
struct TAffineVector {
    float X = 0, Y = 0, Z = 0;
    friend bool operator==(const TAffineVector&, const TAffineVector&) = default;
};

using TAffineVectorList = PodList<TAffineVector>;

// A texture coordinate (u, v); w is never drawn, so it is not kept.
struct TTexPoint {
    float X = 0, Y = 0;
    friend bool operator==(const TTexPoint&, const TTexPoint&) = default;
};
using TTexPointList = PodList<TTexPoint>;
using TIntegerList = PodList<std::int32_t>;

// Where an error was raised. std::source_location is not usable with Clang 14
// and libstdc++ 12 (the fuzz build); these builtins work in both compilers.
struct SourceLocation {
    const char* File;
    unsigned Line;
    static constexpr SourceLocation Current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// A consistency error of the model: the text followed by the source location,
// "TEXT (model/mesh.cpp, line N)".
class EAssertionFailed : public vorlan::Error {
public:
    EAssertionFailed(const std::string& text, SourceLocation where = SourceLocation::Current());
    // The text without the location.
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// No reader is registered for a file name's extension.
class EInvalidVectorFile : public vorlan::Error {
public:
    using vorlan::Error::Error;
};

class TMeshObject;
class TFaceGroups;

class TFaceGroup {
public:
    explicit TFaceGroup(TFaceGroups& owner) : m_owner(&owner) {}
    virtual ~TFaceGroup() = default;
    TFaceGroup(const TFaceGroup&) = delete;
    TFaceGroup& operator=(const TFaceGroup&) = delete;

    TFaceGroups& Owner() const { return *m_owner; }

    std::string MaterialName;  // empty for every group the reader builds

private:
    TFaceGroups* m_owner;
};

class TFGVertexIndexList : public TFaceGroup {
public:
    using TFaceGroup::TFaceGroup;
    TIntegerList VertexIndices;  // position index of each corner
};

class TFGVertexNormalTexIndexList : public TFGVertexIndexList {
public:
    using TFGVertexIndexList::TFGVertexIndexList;
    // Parallel to VertexIndices; -1 = absent.
    TIntegerList NormalIndices;
    TIntegerList TexCoordIndices;
};

enum class TOBJFGMode { objfgmmPolygons, objfgmmStrip };
inline constexpr TOBJFGMode objfgmmPolygons = TOBJFGMode::objfgmmPolygons;
inline constexpr TOBJFGMode objfgmmStrip = TOBJFGMode::objfgmmStrip;

// An OBJ face group. In polygon mode the corners of polygon k are the
// consecutive entries starting at the sum of the sizes of polygons 0..k-1;
// the sizes plus the pending count add up to the number of corners.
class TOBJFGVertexNormalTexIndexList : public TFGVertexNormalTexIndexList {
public:
    // Starts in strip mode, without a polygon-size list, names or corners.
    using TFGVertexNormalTexIndexList::TFGVertexNormalTexIndexList;

    TOBJFGMode Mode() const { return m_mode; }
    // Same mode: nothing. Otherwise the group must have no corners yet
    // (EAssertionFailed "Decide on the mode before adding vertices.").
    void SetMode(TOBJFGMode mode);

    // Appends one corner to the three index lists and counts it as pending.
    void AddCorner(std::int32_t vertexIndex, std::int32_t normalIndex, std::int32_t texCoordIndex) {
        VertexIndices.push_back(vertexIndex);
        NormalIndices.push_back(normalIndex);
        TexCoordIndices.push_back(texCoordIndex);
        ++m_pendingCorners;
    }
    // Polygon mode only (EAssertionFailed "PolygonComplete may only be called
    // for Facegroups with Mode=objfgmmPolygons."): the pending corners, however
    // few, become one polygon.
    void PolygonComplete();

    // Corner count of each completed polygon; always empty in strip mode.
    const TIntegerList& PolygonSizes() const { return m_polygonSizes; }
    std::int32_t PendingCorners() const { return m_pendingCorners; }
    // Releases the spare room of the four lists once a group is complete.
    void ShrinkToFit();

    std::string GroupName;  // UTF-8; empty for unnamed and strip groups

private:
    TOBJFGMode m_mode = objfgmmStrip;
    TIntegerList m_polygonSizes;
    std::int32_t m_pendingCorners = 0;
};

// The ordered face groups of one mesh object; owns them.
class TFaceGroups {
public:
    explicit TFaceGroups(TMeshObject& owner) : m_owner(&owner) {}
    TFaceGroups(const TFaceGroups&) = delete;
    TFaceGroups& operator=(const TFaceGroups&) = delete;

    // Creates a group owned by this list, appended at the end.
    template <class T = TOBJFGVertexNormalTexIndexList>
    T& Add() {
        auto group = std::make_unique<T>(*this);
        T& result = *group;
        m_items.push_back(std::move(group));
        return result;
    }

    std::size_t Count() const { return m_items.size(); }
    TFaceGroup& operator[](std::size_t i) { return *m_items[i]; }
    const TFaceGroup& operator[](std::size_t i) const { return *m_items[i]; }
    TMeshObject& Owner() const { return *m_owner; }
    void Clear() { m_items.clear(); }

    // Opaque materials before blended ones, then material names compared
    // ordinally. Stable: equal groups keep their creation order. Without a
    // material library (the preview's case) every material counts as opaque.
    void SortByMaterial();

private:
    TMeshObject* m_owner;
    std::vector<std::unique_ptr<TFaceGroup>> m_items;
};

enum class TMeshObjectMode { momTriangles, momTriangleStrip, momFaceGroups };

class TMeshObjectList;

class TMeshObject {
public:
    // Created through TMeshObjectList::Add.
    explicit TMeshObject(TMeshObjectList& owner) : m_owner(&owner), FaceGroups(*this) {}
    TMeshObject(const TMeshObject&) = delete;
    TMeshObject& operator=(const TMeshObject&) = delete;

    TMeshObjectList& Owner() const { return *m_owner; }

private:
    TMeshObjectList* m_owner;

public:
    std::string Name;
    TAffineVectorList Positions;  // one per `v`, in text order
    TAffineVectorList Normals;    // the `vn` normals, then the computed ones; not normalised
    bool Visible = true;
    TTexPointList TexCoords;      // (u, v) per `vt`, in text order
    TFaceGroups FaceGroups;
    TMeshObjectMode Mode = TMeshObjectMode::momTriangles;
};

class TMeshObjectList {
public:
    TMeshObjectList() = default;
    TMeshObjectList(const TMeshObjectList&) = delete;
    TMeshObjectList& operator=(const TMeshObjectList&) = delete;

    // Creates a mesh object owned by this list, appended at the end.
    TMeshObject& Add();
    void Clear() { m_items.clear(); }
    std::size_t Count() const { return m_items.size(); }
    TMeshObject& operator[](std::size_t i) { return *m_items[i]; }
    const TMeshObject& operator[](std::size_t i) const { return *m_items[i]; }

private:
    std::vector<std::unique_ptr<TMeshObject>> m_items;
};

}  // namespace vorlan::model
