/*
 * Supplies the GLSL sources of the mesh and axis programs and turns such a pair into a linked
 * program. linkProgram sends both sources through compileShader, attaches the results to a program
 * and links it. Compiling and linking end in the same check, requireStatus, which turns a failure
 * into an exception carrying the driver's log. Nothing is kept between calls: the OpenGL functions
 * come in through GlApi, and the program's id goes out to the caller, who has to delete it. The
 * context those functions belong to must be current throughout.
 */
#include "preview/render/private/shader_program.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include "convert/error.h"

namespace vorlan::preview {

namespace {

// Per-vertex lighting as the fixed-function pipeline computes it for one
// positional light; lightVertex (lighting.h) is the same rule in C++ and
// states it.
constexpr const char* kMeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uSceneColor;      // emission + global ambient * material ambient
uniform vec4 uAmbientProduct;  // light ambient * material ambient
uniform vec4 uDiffuseProduct;  // light diffuse * material diffuse
uniform vec4 uSpecularProduct; // light specular * material specular
uniform float uShininess;
uniform vec4 uLightPosition;   // eye space
uniform vec3 uAttenuation;     // constant, linear, quadratic
uniform float uAlpha;          // material diffuse alpha
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    vTexCoord = aTexCoord;

    vec3 n = uNormalMatrix * aNormal;
    float nLength = length(n);
    n = nLength > 0.0 ? n / nLength : n;

    vec3 toLight = uLightPosition.xyz - eye.xyz / eye.w;
    float distance = length(toLight);
    vec3 l = distance > 0.0 ? toLight / distance : vec3(0.0, 0.0, 1.0);
    float attenuation = 1.0 / (uAttenuation.x + uAttenuation.y * distance + uAttenuation.z * distance * distance);

    float nDotL = max(dot(n, l), 0.0);
    vec3 lit = uSceneColor.rgb + attenuation * (uAmbientProduct.rgb + nDotL * uDiffuseProduct.rgb);
    // The headlight's specular colour is black: skip the costly power then.
    if (nDotL > 0.0 && uSpecularProduct.rgb != vec3(0.0)) {
        vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
        lit += attenuation * pow(max(dot(n, h), 0.0), uShininess) * uSpecularProduct.rgb;
    }
    vColor = vec4(clamp(lit, 0.0, 1.0), clamp(uAlpha, 0.0, 1.0));
}
)";

// The decal rule: colour = lit x (1 - a) + texture x a; alpha = lit alpha.
constexpr const char* kMeshFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform bool uTextured;
out vec4 fragColor;
void main() {
    vec4 color = vColor;
    if (uTextured) {
        vec4 texel = texture(uTexture, vTexCoord);
        color.rgb = mix(color.rgb, texel.rgb, texel.a);
    }
    fragColor = color;
}
)";

// Hands nothing but the position to the fragment stage. Colour, start point and stipple pattern
// are uniforms there, so lines that differ in one of them need separate draws.
constexpr const char* kAxisVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelViewProjection;
void main() {
    gl_Position = uModelViewProjection * vec4(aPosition, 1.0);
}
)";

// Line stipple: the fragment's distance from the line's first point along the
// line's major window axis counts pixels; bit (count / factor) mod 16 of the
// pattern says whether it is drawn.
constexpr const char* kAxisFragmentShader = R"(#version 330 core
uniform vec4 uColor;
uniform vec2 uStart;
uniform int uMajorAxis;
uniform int uPattern;
uniform int uFactor;
out vec4 fragColor;
void main() {
    float along = uMajorAxis == 0 ? gl_FragCoord.x - uStart.x : gl_FragCoord.y - uStart.y;
    int count = int(floor(abs(along)));
    int bit = (count / uFactor) & 15;
    if (((uPattern >> bit) & 1) == 0) discard;
    fragColor = uColor;
}
)";

// A shader or program whose `status` is not true is deleted, and `failure`
// makes the error of its info log; each kind has its own three functions.
template <class GetNumber, class GetLog, class Delete>
void requireStatus(GLuint id, GLenum status, GetNumber getNumber, GetLog getLog, Delete remove,
                   const std::function<vorlan::Error(const std::string& log)>& failure) {
    // Starts as false, so a query that writes nothing counts as a failure.
    GLint ok = GL_FALSE;
    getNumber(id, status, &ok);
    if (ok == GL_TRUE) return;
    // The reported length includes the terminating zero and is 0 when there is no log. The buffer
    // below therefore gets at least one byte, and a missing log reads as an empty string.
    GLint length = 0;
    getNumber(id, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    getLog(id, GLsizei(log.size()), nullptr, log.data());
    // The log belongs to the object, so it has to be read before the object is deleted.
    remove(id);
    // Going through c_str() cuts the text at its first zero byte, which keeps the terminator and
    // unused buffer space out of the message.
    throw failure(log.c_str());
}

// Returns a compiled shader that the caller must delete; on failure it is already deleted when the
// exception leaves. `source` must end in a zero byte, because no length is passed with it. `what`
// serves only the error text.
unsigned compileShader(const GlApi& gl, GLenum kind, const char* source, const char* what) {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    requireStatus(shader, GL_COMPILE_STATUS, gl.GetShaderiv, gl.GetShaderInfoLog, gl.DeleteShader,
                  [what](const std::string& log) { return vorlan::shaderCompileError(what, log); });
    return shader;
}

}  // namespace

const ShaderSource kMeshShader{"mesh", kMeshVertexShader, kMeshFragmentShader};
const ShaderSource kAxisShader{"axis", kAxisVertexShader, kAxisFragmentShader};

// Either returns a linked program or throws with the shaders and program it created deleted again.
unsigned linkProgram(const GlApi& gl, const ShaderSource& source) {
    const std::string what = source.name;
    // The temporary string behind c_str() lives until the whole statement ends, so the name is
    // still valid if compileShader throws with it, for example as "mesh vertex shader".
    const GLuint vertex = compileShader(gl, GL_VERTEX_SHADER, source.vertex, (what + " vertex shader").c_str());
    GLuint fragment = 0;
    try {
        fragment = compileShader(gl, GL_FRAGMENT_SHADER, source.fragment, (what + " fragment shader").c_str());
    } catch (...) {
        // compileShader has already deleted the failed fragment shader; the vertex shader is known
        // only here and would leak.
        gl.DeleteShader(vertex);
        throw;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    // OpenGL only marks an attached shader for deletion and frees it along with the program. Doing
    // this before the link check leaves the program as the one object to remove if linking failed.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    requireStatus(program, GL_LINK_STATUS, gl.GetProgramiv, gl.GetProgramInfoLog, gl.DeleteProgram,
                  [&what](const std::string& log) { return vorlan::shaderLinkError(what, log); });
    return program;
}

}  // namespace vorlan::preview
