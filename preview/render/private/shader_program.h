// The preview's GLSL programs (the lit, decal-textured mesh and the stippled
// axes) and their building: compiled and linked with the compile or link log
// in the error when the driver refuses them.
#pragma once

#include "preview/render/private/gl_api.h"

namespace vorlan::preview {

struct ShaderSource {
    const char* name;  // "mesh", "axis": names the program in errors
    const char* vertex;
    const char* fragment;
};

extern const ShaderSource kMeshShader;
extern const ShaderSource kAxisShader;

// Compiles both stages and links them; the context must be current. Throws
// vorlan::Error with the driver's log ("Cannot compile the preview's mesh
// vertex shader: ...", "Cannot link the preview's axis shaders: ...").
unsigned linkProgram(const GlApi& gl, const ShaderSource& source);

}  // namespace vorlan::preview
