// The preview's shader programs built on a real OpenGL 3.3 core context: its
// own programs link, and a program the driver refuses fails naming the
// program and the stage, with the driver's log.
// The fixture first: it includes the loader before Qt's OpenGL headers.
#include "gl_context_fixture.h"

#include "preview/render/shader_program.h"

#include <string>

#include "convert/error.h"

namespace vorlan::preview {
namespace {

constexpr const char* kVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* kFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

using ShaderProgram = test::GlContextTest;

TEST_F(ShaderProgram, ThePreviewsProgramsLink) {
    for (const ShaderSource* source : {&kMeshShader, &kAxisShader}) {
        SCOPED_TRACE(source->name);
        const unsigned program = linkProgram(m_gl, *source);
        EXPECT_NE(program, 0u);
        m_gl.DeleteProgram(program);
    }
}

TEST_F(ShaderProgram, RefusedProgramNamesTheStageWithTheDriversLog) {
    struct Case {
        ShaderSource source;
        std::string message;  // the start of the error
        std::string fromLog;  // a word of the driver's log
    } const cases[] = {
        {{"broken", "#version 330 core\nvoid main() { gl_Position = undeclared; }\n", kFragment},
         "Cannot compile the preview's broken vertex shader: ", "undeclared"},
        {{"broken", kVertex, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n"},
         "Cannot compile the preview's broken fragment shader: ", "error"},
        // Both compile; the vertex stage has no main.
        {{"broken", "#version 330 core\nvoid helper() {}\n", kFragment}, "Cannot link the preview's broken shaders: ",
         "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            linkProgram(m_gl, c.source);
            ADD_FAILURE() << "no error";
        } catch (const vorlan::Error& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
            EXPECT_NE(text.find(c.fromLog, c.message.size()), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace vorlan::preview
