// tinyobjloader as a whole process: loads an OBJ file (materials ignored) and
// prints what it found, the alternative to `vorlan-cli info`.
//   bench_tinyobj_load FILE
#include <tiny_obj_loader.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_tinyobj_load FILE\n");
        return 2;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    const bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, argv[1], nullptr, false);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::size_t corners = 0;
    for (const auto& shape : shapes) corners += shape.mesh.indices.size();
    std::printf("positions: %zu\ntexcoords: %zu\nnormals: %zu\nshapes: %zu\ncorners: %zu\n", attrib.vertices.size() / 3,
                attrib.texcoords.size() / 2, attrib.normals.size() / 3, shapes.size(), corners);
    return 0;
}
