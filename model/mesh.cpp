#include "model/mesh.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vorlan::model {

namespace {

// "model/mesh.cpp" rather than the build machine's absolute path.
std::string_view projectRelative(std::string_view file) {
    for (std::string_view top : {"model/", "convert/", "preview/", "app/"}) {
        if (const auto at = file.rfind(top); at != std::string_view::npos) return file.substr(at);
    }
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) return file.substr(slash + 1);
    return file;
}

std::string locatedText(const std::string& text, const SourceLocation& where) {
    std::string located = text;
    located.append(" (").append(projectRelative(where.File)).append(", line ").append(std::to_string(where.Line)).append(")");
    return located;
}

}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& text, SourceLocation where)
    : vorlan::Error(locatedText(text, where)), m_text(text) {}

void TOBJFGVertexNormalTexIndexList::SetMode(TOBJFGMode mode) {
    if (mode == m_mode) return;
    if (!VertexIndices.empty()) throw EAssertionFailed("Decide on the mode before adding vertices.");
    m_mode = mode;
    // The size list belongs to polygon mode only.
    m_polygonSizes = TIntegerList();
}

void TOBJFGVertexNormalTexIndexList::PolygonComplete() {
    if (m_mode != objfgmmPolygons)
        throw EAssertionFailed("PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.");
    m_polygonSizes.push_back(m_pendingCorners);
    m_pendingCorners = 0;
}

void TOBJFGVertexNormalTexIndexList::ShrinkToFit() {
    VertexIndices.shrink_to_fit();
    NormalIndices.shrink_to_fit();
    TexCoordIndices.shrink_to_fit();
    m_polygonSizes.shrink_to_fit();
}

void TFaceGroups::SortByMaterial() {
    // Without a material library no material blends, so only the names order
    // the groups; the stable sort keeps equal groups in creation order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const std::unique_ptr<TFaceGroup>& a, const std::unique_ptr<TFaceGroup>& b) {
                         return a->MaterialName < b->MaterialName;
                     });
}

TMeshObject& TMeshObjectList::Add() {
    m_items.push_back(std::make_unique<TMeshObject>(*this));
    return *m_items.back();
}

}  // namespace vorlan::model
