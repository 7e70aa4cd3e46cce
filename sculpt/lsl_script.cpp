/*
 * Generates the LSL script that turns a prim into the sculpt of an uploaded map, along with the
 * warning about sizes the world does not keep. lslSetupScript puts the text together from small
 * helpers that format numbers, vectors, string literals and comment text as LSL needs them. The
 * map's name passes through a different helper for each place it appears in, since a comment and a
 * string literal break on different characters.
 */
#include "sculpt/lsl_script.h"

#include "sculpt/private/number_text.h"

namespace vorlan::sculpt {

namespace {

// LSL reads "1" in a vector as an integer: every number gets its decimal point.
std::string lslNumber(float value) {
    // 2 becomes "2.0", while 0.5 already has its point and stays as it is.
    std::string text = shortestText(value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string lslVector(const Vec3& v) { return "<" + lslNumber(v.x) + ", " + lslNumber(v.y) + ", " + lslNumber(v.z) + ">"; }

// A string literal: quotes and backslashes escaped, control characters (which
// no file name in the world keeps) as "?".
std::string lslString(const std::string& text) {
    std::string literal = "\"";
    for (const char c : text) {
        // The name a"b comes out as "a\"b"; unescaped, its quote would end the literal early.
        if (c == '"' || c == '\\')
            literal.append("\\").push_back(c);
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            literal.push_back('?');
        else
            literal.push_back(c);
    }
    return literal + "\"";
}

// A comment shows the name as it is, but on one line.
std::string commentText(const std::string& text) {
    // A line break here would end the script's `//` comment and leave the rest of the name to be
    // compiled as code.
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return line;
}

}  // namespace

std::string lslTypeConstant(SculptType type) {
    switch (type) {
        case SculptType::Sphere: return "PRIM_SCULPT_TYPE_SPHERE";
        case SculptType::Torus: return "PRIM_SCULPT_TYPE_TORUS";
        case SculptType::Plane: return "PRIM_SCULPT_TYPE_PLANE";
        case SculptType::Cylinder: return "PRIM_SCULPT_TYPE_CYLINDER";
    }
    // Reached only by a value that is none of the enumerators; such a value is treated as a
    // sphere.
    return "PRIM_SCULPT_TYPE_SPHERE";
}

// Returns an empty string when the size is kept as it is. Otherwise the text shows both sizes:
// <0.005, 1.0, 100.0> becomes <0.01, 1.0, 64.0>.
std::string primSizeWarning(const Vec3& size) {
    const auto kept = [](float side) { return side < kPrimMinSide ? kPrimMinSide : side > kPrimMaxSide ? kPrimMaxSide : side; };
    const Vec3 world{kept(size.x), kept(size.y), kept(size.z)};
    // Exact comparison works because a side within the limits is handed back untouched. The limits
    // are also spelled out in the message below, which must change together with the constants.
    if (world == size) return {};
    return "the world keeps a prim's sides between 0.01 and 64 m, so the size " + lslVector(size) + " becomes " +
           lslVector(world) + " (--scale sets the metres per model unit)";
}

// Adding the flags equals combining their bits only while they share no bit with the type values
// or each other.
int sculptTypeValue(SculptType type, bool mirror, bool invert) {
    return static_cast<int>(type) + (invert ? kSculptFlagInvert : 0) + (mirror ? kSculptFlagMirror : 0);
}

std::string lslSetupScript(const LslSetup& setup) {
    // `type` is the LSL expression and `described` its wording for the comment. Both grow under
    // the same conditions, so a new flag belongs in both, and in sculptTypeValue.
    std::string type = lslTypeConstant(setup.type);
    std::string described(typeName(setup.type));
    if (setup.mirror) {
        type += " | PRIM_SCULPT_FLAG_MIRROR";
        described += ", mirrored";
    }
    if (setup.invert) {
        type += " | PRIM_SCULPT_FLAG_INVERT";
        described += ", inverted";
    }
    // Formatted once, so that the comment and PRIM_SIZE show the same numbers. The size is not
    // limited here; primSizeWarning reports that separately.
    const std::string size = lslVector(setup.size);
    std::string script;
    script += "// Sets up the sculpted prim of the map \"" + commentText(setup.mapName) + "\" (written by VORLAN).\n";
    script += "// Put the uploaded map and this script into the prim's contents: the prim\n";
    script += "// becomes a " + described + " sculpt (type " +
              std::to_string(sculptTypeValue(setup.type, setup.mirror, setup.invert)) + ") of " + size +
              " m, and the script removes itself.\n";
    script += "// The prim's centre is the model's point " + lslVector(setup.offset) +
              " m: place it there to put the model where it was built.\n";
    script += "\n";
    script += "string MAP = " + lslString(setup.mapName) + ";\n";
    script += "\n";
    script += "default\n";
    script += "{\n";
    script += "    state_entry()\n";
    script += "    {\n";
    // Without the map, state_entry returns before changing the prim and the script stays in place,
    // waiting for the `changed` event below.
    script += "        if (llGetInventoryType(MAP) != INVENTORY_TEXTURE)\n";
    script += "        {\n";
    // Two levels of escaping: each \\\" in the C++ text writes \" into the script, which LSL then
    // shows as a plain quote.
    script += "            llOwnerSay(\"Waiting for the sculpt map \\\"\" + MAP + \"\\\" in this prim's contents.\");\n";
    script += "            return;\n";
    script += "        }\n";
    script += "        llSetPrimitiveParams([\n";
    script += "            PRIM_TYPE, PRIM_TYPE_SCULPT, MAP, " + type + ",\n";
    script += "            PRIM_SIZE, " + size + "\n";
    script += "        ]);\n";
    // Has to follow the prim's setup, because removing itself ends the script.
    script += "        llRemoveInventory(llGetScriptName());\n";
    script += "    }\n";
    script += "\n";
    script += "    changed(integer change)\n";
    script += "    {\n";
    script += "        // The map may come after the script.\n";
    // The reset runs state_entry again, which repeats the check for the map.
    script += "        if (change & CHANGED_INVENTORY) llResetScript();\n";
    script += "    }\n";
    script += "}\n";
    return script;
}

}  // namespace vorlan::sculpt
