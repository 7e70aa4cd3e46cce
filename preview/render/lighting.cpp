/*
 * Lights a vertex on the CPU in two stages. The first folds the scene's material and light into
 * colour products that do not depend on the vertex. The second combines them with an eye-space
 * position and normal into a clamped colour. Neither stage keeps state, so one set of terms serves
 * a whole mesh until the material, the light or the global ambient changes.
 */
#include "preview/render/lighting.h"

#include <algorithm>
#include <cmath>

namespace vorlan::preview {

namespace {

Color4 product(Color4 a, Color4 b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(Vector3 v) { return std::sqrt(dot(v, v)); }

Vector3 scaled(Vector3 v, float factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

}  // namespace

HeadlightTerms headlightTermsOf(const Scene& scene) {
    const Material& material = scene.mesh.material;
    const LightSource& light = scene.light;
    const Color4 global = product(scene.settings.ambientColor, material.ambient);
    HeadlightTerms terms;
    terms.sceneColor = {material.emission.r + global.r, material.emission.g + global.g,
                        material.emission.b + global.b, 1};
    // With the light off these black products leave just emission and global ambient; the alpha
    // here is not read by lightVertex.
    const Color4 off{0, 0, 0, 1};
    terms.ambient = light.shining ? product(light.ambient, material.ambient) : off;
    terms.diffuse = light.shining ? product(light.diffuse, material.diffuse) : off;
    terms.specular = light.shining ? product(light.specular, material.specular) : off;
    terms.shininess = material.shininess;
    terms.constAttenuation = light.constAttenuation;
    terms.linearAttenuation = light.linearAttenuation;
    terms.quadraticAttenuation = light.quadraticAttenuation;
    // Opacity comes from the material directly, so switching the light off does not change it.
    terms.alpha = material.diffuse.a;
    return terms;
}

Color4 lightVertex(const HeadlightTerms& terms, Vector3 eyePosition, Vector3 eyeNormal) {
    const float normalLength = length(eyeNormal);
    // A zero normal stays zero instead of being divided by zero; nDotL is then 0 and no diffuse or
    // specular light is added.
    const Vector3 n = normalLength > 0 ? scaled(eyeNormal, 1 / normalLength) : eyeNormal;

    const Vector3 toLight = scaled(eyePosition, -1);
    const float distance = length(toLight);
    // At the light itself the direction is undefined; the eye's line of sight stands in.
    const Vector3 l = distance > 0 ? scaled(toLight, 1 / distance) : Vector3{0, 0, 1};
    // Constants 1, 0.5 and 0 at distance 2 give 1 / (1 + 1 + 0) = 0.5. The scene colour is not
    // attenuated.
    const float attenuation = 1 / (terms.constAttenuation + terms.linearAttenuation * distance +
                                   terms.quadraticAttenuation * distance * distance);

    const float nDotL = std::max(dot(n, l), 0.0f);
    float lit[3] = {terms.sceneColor.r + attenuation * (terms.ambient.r + nDotL * terms.diffuse.r),
                    terms.sceneColor.g + attenuation * (terms.ambient.g + nDotL * terms.diffuse.g),
                    terms.sceneColor.b + attenuation * (terms.ambient.b + nDotL * terms.diffuse.b)};
    // Without this test a vertex facing away from the light could still get a highlight, since the
    // half vector may lean towards its normal.
    if (nDotL > 0) {
        // The half vector of the light and an eye at infinity along +z.
        const Vector3 half{l.x, l.y, l.z + 1};
        const float halfLength = length(half);
        // The half vector vanishes when l is (0, 0, -1), that is, for a vertex straight behind the
        // eye.
        const float nDotH = halfLength > 0 ? std::max(dot(n, scaled(half, 1 / halfLength)), 0.0f) : 0.0f;
        const float highlight = attenuation * std::pow(nDotH, terms.shininess);
        lit[0] += highlight * terms.specular.r;
        lit[1] += highlight * terms.specular.g;
        lit[2] += highlight * terms.specular.b;
    }
    // Clamping waits until the highlight is in: 0.8 lit plus 0.5 specular makes 1.3 and ends as 1.
    return {std::clamp(lit[0], 0.0f, 1.0f), std::clamp(lit[1], 0.0f, 1.0f), std::clamp(lit[2], 0.0f, 1.0f),
            std::clamp(terms.alpha, 0.0f, 1.0f)};
}

}  // namespace vorlan::preview
