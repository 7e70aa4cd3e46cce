/*
 * Builds and keeps consistent the index lists of face groups, and owns the mesh objects. Corners
 * gather in a group as pending until polygonComplete turns them into one polygon size. Normal and
 * texture-coordinate lists that equal the position list can be empty with a flag set, and the
 * expand and compact methods switch between the two forms. Mode and compact holding must be chosen
 * before the first corner, otherwise a ModelAssertion is thrown.
 */
#include "model/mesh.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vorlan::model {

namespace {

// "model/mesh.cpp" rather than the build machine's absolute path.
std::string_view projectRelative(std::string_view file) {
    // The first folder in this order that occurs wins, at its last occurrence:
    // "/x/app/model/mesh.cpp" gives "model/mesh.cpp", not "app/model/mesh.cpp".
    for (std::string_view top : {"model/", "convert/", "preview/", "app/"}) {
        if (const auto at = file.rfind(top); at != std::string_view::npos) return file.substr(at);
    }
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) return file.substr(slash + 1);
    return file;
}

std::string locatedText(const std::string& text, const SourceLocation& where) {
    std::string located = text;
    located.append(" (").append(projectRelative(where.file)).append(", line ").append(std::to_string(where.line)).append(")");
    return located;
}

}  // namespace

ModelAssertion::ModelAssertion(const std::string& text, SourceLocation where)
    : vorlan::Error(locatedText(text, where)), m_text(text) {}

void ObjFaceGroup::setMode(ObjFaceGroupMode mode) {
    if (mode == m_mode) return;
    if (!vertexIndices.empty()) throw ModelAssertion(modeAfterVerticesText());
    m_mode = mode;
    // The size list belongs to polygon mode only.
    m_polygonSizes = IntList();
}

void ObjFaceGroup::polygonComplete() {
    if (m_mode != ObjFaceGroupMode::Polygons)
        throw ModelAssertion(polygonCompleteText());
    // With sizes {3} and two corners pending, the sizes become {3, 2}; with none pending, a
    // polygon of size 0 is recorded.
    m_polygonSizes.push_back(m_pendingCorners);
    m_pendingCorners = 0;
}

void ObjFaceGroup::holdRepeatsCompactly() {
    if (!vertexIndices.empty()) throw ModelAssertion(holdCompactlyText());
    m_normalsRepeatPositions = m_texCoordsRepeatPositions = true;
}

void ObjFaceGroup::expandNormalIndices() {
    if (!m_normalsRepeatPositions) return;
    m_normalsRepeatPositions = false;
    // addCorner calls this before it appends the differing corner, so the copy covers just the
    // earlier corners and the lists stay parallel.
    normalIndices = vertexIndices;
}

void ObjFaceGroup::expandTexCoordIndices() {
    if (!m_texCoordsRepeatPositions) return;
    m_texCoordsRepeatPositions = false;
    texCoordIndices = vertexIndices;
}

void ObjFaceGroup::compactRepeatedIndices() {
    const auto repeats = [this](const IntList& list) {
        // Comparing sizes first keeps std::equal from reading past the end of vertexIndices.
        return list.size() == vertexIndices.size() && std::equal(list.begin(), list.end(), vertexIndices.begin());
    };
    if (!m_normalsRepeatPositions && repeats(normalIndices)) {
        normalIndices = IntList();
        m_normalsRepeatPositions = true;
    }
    if (!m_texCoordsRepeatPositions && repeats(texCoordIndices)) {
        texCoordIndices = IntList();
        m_texCoordsRepeatPositions = true;
    }
}

void ObjFaceGroup::shrinkToFit() {
    vertexIndices.shrink_to_fit();
    normalIndices.shrink_to_fit();
    texCoordIndices.shrink_to_fit();
    m_polygonSizes.shrink_to_fit();
}

void FaceGroupList::sortByMaterial() {
    // Without a material library no material blends, so only the names order
    // the groups; the stable sort keeps equal groups in creation order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const std::unique_ptr<FaceGroup>& a, const std::unique_ptr<FaceGroup>& b) {
                         // Compares bytes, so "Zinc" sorts before "brass".
                         return a->materialName < b->materialName;
                     });
}

MeshObject& MeshObjectList::add() {
    // Each object has its own allocation, so references returned earlier survive growth of the
    // vector.
    m_items.push_back(std::make_unique<MeshObject>(*this));
    return *m_items.back();
}

}  // namespace vorlan::model
