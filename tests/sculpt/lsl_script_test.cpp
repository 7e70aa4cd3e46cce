// The LSL set-up script: for each type and flag the constants LSL knows
// (PRIM_SCULPT_TYPE_* 1 to 4, PRIM_SCULPT_FLAG_INVERT 64, PRIM_SCULPT_FLAG_MIRROR
// 128), the size as LSL reads a vector, and the map's name as a string literal.
#include <gtest/gtest.h>

#include <string>

#include "sculpt/lsl_script.h"

namespace vorlan::sculpt {
namespace {

// Checks the text lslSetupScript builds from an LslSetup: the sculpt type with its flags, the size
// and offset vectors, and the quoting of the map's name. The first two tests look for fragments
// with this helper, which is true when the part occurs anywhere in the text, so fragments carry
// their own commas and line feeds to pin where they end. The last test compares one whole script,
// which also fixes the order of its lines.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The flags are written in a fixed order, mirror before invert, and their bits add to the type's
// number: a mirrored and inverted torus is 2 + 128 + 64 = 194.
TEST(LslScript, TypesFlagsAndSizes) {
    struct Case {
        SculptType type;
        bool mirror, invert;
        Vec3 size;
        const char* typeExpression;
        int typeValue;  // the type's number plus the flags' bits
        const char* sizeVector;
    } const cases[] = {
        {SculptType::Sphere, false, false, {1, 1, 1}, "PRIM_SCULPT_TYPE_SPHERE", 1, "<1.0, 1.0, 1.0>"},
        {SculptType::Torus, false, false, {1.271102f, 1.8f, 1.575616f}, "PRIM_SCULPT_TYPE_TORUS", 2,
         "<1.271102, 1.8, 1.575616>"},
        {SculptType::Plane, true, false, {2, 0.5f, 0.01f}, "PRIM_SCULPT_TYPE_PLANE | PRIM_SCULPT_FLAG_MIRROR", 3 + 128,
         "<2.0, 0.5, 0.01>"},
        {SculptType::Cylinder, false, true, {64, 10, 0.25f}, "PRIM_SCULPT_TYPE_CYLINDER | PRIM_SCULPT_FLAG_INVERT",
         4 + 64, "<64.0, 10.0, 0.25>"},
        // The sample's size scaled by 2.5: 1.271102 is held as 1.27110195, which
        // times 2.5 is 3.17775488, written 3.1777549; 4.5; 3.93904.
        {SculptType::Torus, true, true, {1.271102f * 2.5f, 1.8f * 2.5f, 1.575616f * 2.5f},
         "PRIM_SCULPT_TYPE_TORUS | PRIM_SCULPT_FLAG_MIRROR | PRIM_SCULPT_FLAG_INVERT", 2 + 128 + 64,
         "<3.1777549, 4.5, 3.93904>"},
        // Tiny and negative zero sizes are written in fixed notation, -0 as 0.
        {SculptType::Sphere, false, false, {0.00001f, -0.0f, 1e-7f}, "PRIM_SCULPT_TYPE_SPHERE", 1,
         "<0.00001, 0.0, 0.0000001>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeExpression);
        // A fresh set-up per case keeps the flags of one row out of the next.
        LslSetup setup;
        setup.mapName = "sample_sculpt";
        setup.type = c.type;
        setup.mirror = c.mirror;
        setup.invert = c.invert;
        setup.size = c.size;
        // The same offset serves every case. It shows that whole numbers get a decimal part, -1
        // becoming -1.0, while 0.5 stays as it is.
        setup.offset = {0.5f, -1, 0};
        const std::string script = lslSetupScript(setup);
        EXPECT_TRUE(contains(script, "string MAP = \"sample_sculpt\";\n")) << script;
        // The comma and line feed after the expression matter: without them a bare
        // PRIM_SCULPT_TYPE_TORUS would also be found in a script that goes on with flags.
        EXPECT_TRUE(contains(script, std::string("PRIM_TYPE, PRIM_TYPE_SCULPT, MAP, ") + c.typeExpression + ",\n"))
            << script;
        // PRIM_SIZE is the last entry of the parameter list, so a line feed and no comma follows
        // the vector.
        EXPECT_TRUE(contains(script, std::string("PRIM_SIZE, ") + c.sizeVector + "\n")) << script;
        // The script's opening comment repeats the type as a number, which must agree with the
        // expression in the code and with sculptTypeValue below.
        EXPECT_TRUE(contains(script, "(type " + std::to_string(c.typeValue) + ") of " + c.sizeVector + " m")) << script;
        EXPECT_EQ(sculptTypeValue(c.type, c.mirror, c.invert), c.typeValue);
        EXPECT_TRUE(contains(script, "// The prim's centre is the model's point <0.5, -1.0, 0.0> m")) << script;
        EXPECT_TRUE(contains(script, "llRemoveInventory(llGetScriptName());")) << script;
    }
}

// The name holds two quotes, a backslash and a line feed, the characters that would end or change
// an LSL string literal.
TEST(LslScript, MapNameIsAStringLiteral) {
    LslSetup setup;
    setup.mapName = "my \"best\" map\\2\n";
    const std::string script = lslSetupScript(setup);
    // Inside the literal a quote and a backslash each gain a backslash, and the line feed becomes
    // a question mark.
    EXPECT_TRUE(contains(script, "string MAP = \"my \\\"best\\\" map\\\\2?\";\n")) << script;
    // In the comment line the quotes and the backslash stay as they are, but the line feed must
    // still go: it would end the comment and leave the rest of the name as script code.
    EXPECT_TRUE(contains(script, "of the map \"my \"best\" map\\2?\" (written by VORLAN)")) << script;
    // Every line ends in one line feed; none is left open.
    EXPECT_EQ(script.back(), '\n');
    EXPECT_FALSE(contains(script, "\r"));
}

// Mirror, invert and offset keep their defaults, so the expected text has no flags and a centre at
// zero. A change to any word of the script has to be made here too.
TEST(LslScript, TheWholeScriptOfTheSample) {
    LslSetup setup;
    setup.mapName = "sample_sculpt";
    setup.type = SculptType::Torus;
    setup.size = {1.271102f, 1.8f, 1.575616f};
    EXPECT_EQ(lslSetupScript(setup),
              "// Sets up the sculpted prim of the map \"sample_sculpt\" (written by VORLAN).\n"
              "// Put the uploaded map and this script into the prim's contents: the prim\n"
              "// becomes a torus sculpt (type 2) of <1.271102, 1.8, 1.575616> m, and the script removes itself.\n"
              "// The prim's centre is the model's point <0.0, 0.0, 0.0> m: place it there to put the model where it was built.\n"
              "\n"
              "string MAP = \"sample_sculpt\";\n"
              "\n"
              "default\n"
              "{\n"
              "    state_entry()\n"
              "    {\n"
              "        if (llGetInventoryType(MAP) != INVENTORY_TEXTURE)\n"
              "        {\n"
              "            llOwnerSay(\"Waiting for the sculpt map \\\"\" + MAP + \"\\\" in this prim's contents.\");\n"
              "            return;\n"
              "        }\n"
              "        llSetPrimitiveParams([\n"
              "            PRIM_TYPE, PRIM_TYPE_SCULPT, MAP, PRIM_SCULPT_TYPE_TORUS,\n"
              "            PRIM_SIZE, <1.271102, 1.8, 1.575616>\n"
              "        ]);\n"
              "        llRemoveInventory(llGetScriptName());\n"
              "    }\n"
              "\n"
              "    changed(integer change)\n"
              "    {\n"
              "        // The map may come after the script.\n"
              "        if (change & CHANGED_INVENTORY) llResetScript();\n"
              "    }\n"
              "}\n");
}

}  // namespace
}  // namespace vorlan::sculpt
