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
struct Vector3f {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3f&, const Vector3f&) = default;
};

using Vector3fList = PodList<Vector3f>;

// A texture coordinate (u, v); w is never drawn, so it is not kept.
struct TexPoint {
    float x = 0, y = 0;
    friend bool operator==(const TexPoint&, const TexPoint&) = default;
};
using TexPointList = PodList<TexPoint>;
using IntList = PodList<std::int32_t>;

// Where an error was raised. std::source_location is not usable with Clang 14
// and libstdc++ 12 (the fuzz build); these builtins work in both compilers.
struct SourceLocation {
    const char* file;
    unsigned line;
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// A consistency error of the model: the text followed by the source location,
// "TEXT (model/mesh.cpp, line N)".
class ModelAssertion : public vorlan::Error {
public:
    ModelAssertion(const std::string& text, SourceLocation where = SourceLocation::current());
    // The text without the location.
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// No reader is registered for a file name's extension.
class UnknownModelFormat : public vorlan::Error {
public:
    using vorlan::Error::Error;
};

class MeshObject;
class FaceGroupList;

class FaceGroup {
public:
    explicit FaceGroup(FaceGroupList& owner) : m_owner(&owner) {}
    virtual ~FaceGroup() = default;
    FaceGroup(const FaceGroup&) = delete;
    FaceGroup& operator=(const FaceGroup&) = delete;

    FaceGroupList& owner() const { return *m_owner; }

    std::string materialName;  // empty for every group the reader builds

private:
    FaceGroupList* m_owner;
};

class IndexedFaceGroup : public FaceGroup {
public:
    using FaceGroup::FaceGroup;
    IntList vertexIndices;  // position index of each corner
};

class NormalTexFaceGroup : public IndexedFaceGroup {
public:
    using IndexedFaceGroup::IndexedFaceGroup;
    // Parallel to vertexIndices; -1 = absent.
    IntList normalIndices;
    IntList texCoordIndices;
};

enum class ObjFaceGroupMode { Polygons, Strip };

// An OBJ face group. In polygon mode the corners of polygon k are the
// consecutive entries starting at the sum of the sizes of polygons 0..k-1;
// the sizes plus the pending count add up to the number of corners.
class ObjFaceGroup : public NormalTexFaceGroup {
public:
    // Starts in strip mode, without a polygon-size list, names or corners.
    using NormalTexFaceGroup::NormalTexFaceGroup;

    ObjFaceGroupMode mode() const { return m_mode; }
    // Same mode: nothing. Otherwise the group must have no corners yet
    // (ModelAssertion, modeAfterVerticesText).
    void setMode(ObjFaceGroupMode mode);

    // Appends one corner to the three index lists and counts it as pending.
    // A list held compactly stays empty while the corners repeat the
    // position indices in it.
    void addCorner(std::int32_t vertexIndex, std::int32_t normalIndex, std::int32_t texCoordIndex) {
        if (m_normalsRepeatPositions && normalIndex != vertexIndex) expandNormalIndices();
        if (m_texCoordsRepeatPositions && texCoordIndex != vertexIndex) expandTexCoordIndices();
        vertexIndices.push_back(vertexIndex);
        if (!m_normalsRepeatPositions) normalIndices.push_back(normalIndex);
        if (!m_texCoordsRepeatPositions) texCoordIndices.push_back(texCoordIndex);
        ++m_pendingCorners;
    }

    // A normal or texture-coordinate list that repeats the position list
    // corner for corner (an exporter that writes v, vt and vn lines in step
    // writes "f 7/7/7 8/8/8 ...") can be held compactly: empty, with its
    // repeatsPositions flag set. holdRepeatsCompactly, on a group without
    // corners (ModelAssertion, holdCompactlyText), holds both so until a
    // corner differs; the reader holds its groups so, and BaseMesh fills them
    // in before anyone but a drawing looks at them. Code that reads the lists
    // directly expands them first.
    void holdRepeatsCompactly();
    bool normalsRepeatPositions() const { return m_normalsRepeatPositions; }
    bool texCoordsRepeatPositions() const { return m_texCoordsRepeatPositions; }
    // A compactly held list gets its entries again, one per corner, and is
    // held in full from then on.
    void expandNormalIndices();
    void expandTexCoordIndices();
    // A list held in full that repeats the position list is let go and held
    // compactly (a drawing that takes the mesh apart does this).
    void compactRepeatedIndices();
    // Polygon mode only (ModelAssertion, polygonCompleteText): the pending
    // corners, however few, become one polygon.
    void polygonComplete();

    // Corner count of each completed polygon; always empty in strip mode.
    const IntList& polygonSizes() const { return m_polygonSizes; }
    std::int32_t pendingCorners() const { return m_pendingCorners; }
    // Releases the spare room of the four lists once a group is complete.
    void shrinkToFit();

    std::string groupName;  // UTF-8; empty for unnamed and strip groups

    // The sizes of polygons [0, count) will not be read again (a drawing that
    // takes the mesh apart has read them): see PodList::discard.
    void discardPolygonSizes(std::size_t count) { m_polygonSizes.discard(0, count); }

private:
    ObjFaceGroupMode m_mode = ObjFaceGroupMode::Strip;
    IntList m_polygonSizes;
    std::int32_t m_pendingCorners = 0;
    bool m_normalsRepeatPositions = false;
    bool m_texCoordsRepeatPositions = false;
};

// The ordered face groups of one mesh object; owns them.
class FaceGroupList {
public:
    explicit FaceGroupList(MeshObject& owner) : m_owner(&owner) {}
    FaceGroupList(const FaceGroupList&) = delete;
    FaceGroupList& operator=(const FaceGroupList&) = delete;

    // Creates a group owned by this list, appended at the end.
    template <class T = ObjFaceGroup>
    T& add() {
        auto group = std::make_unique<T>(*this);
        T& result = *group;
        m_items.push_back(std::move(group));
        return result;
    }

    std::size_t count() const { return m_items.size(); }
    FaceGroup& operator[](std::size_t i) { return *m_items[i]; }
    const FaceGroup& operator[](std::size_t i) const { return *m_items[i]; }
    MeshObject& owner() const { return *m_owner; }
    void clear() { m_items.clear(); }

    // Opaque materials before blended ones, then material names compared
    // ordinally. Stable: equal groups keep their creation order. Without a
    // material library (the preview's case) every material counts as opaque.
    void sortByMaterial();

private:
    MeshObject* m_owner;
    std::vector<std::unique_ptr<FaceGroup>> m_items;
};

enum class MeshObjectMode { Triangles, TriangleStrip, FaceGroups };

class MeshObjectList;

class MeshObject {
public:
    // Created through MeshObjectList::Add.
    explicit MeshObject(MeshObjectList& owner) : m_owner(&owner), faceGroups(*this) {}
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;

    MeshObjectList& owner() const { return *m_owner; }

private:
    MeshObjectList* m_owner;

public:
    std::string name;
    Vector3fList positions;  // one per `v`, in text order
    Vector3fList normals;    // the `vn` normals, then the computed ones; not normalised
    bool visible = true;
    TexPointList texCoords;      // (u, v) per `vt`, in text order
    FaceGroupList faceGroups;
    MeshObjectMode mode = MeshObjectMode::Triangles;
};

class MeshObjectList {
public:
    MeshObjectList() = default;
    MeshObjectList(const MeshObjectList&) = delete;
    MeshObjectList& operator=(const MeshObjectList&) = delete;

    // Creates a mesh object owned by this list, appended at the end.
    MeshObject& add();
    void clear() { m_items.clear(); }
    std::size_t count() const { return m_items.size(); }
    MeshObject& operator[](std::size_t i) { return *m_items[i]; }
    const MeshObject& operator[](std::size_t i) const { return *m_items[i]; }

private:
    std::vector<std::unique_ptr<MeshObject>> m_items;
};

}  // namespace vorlan::model
