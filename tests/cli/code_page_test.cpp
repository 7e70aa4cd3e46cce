// vorlan-cli with the ANSI code page chosen by --codepage or VORLAN_CODEPAGE:
// a Shift-JIS model written back byte for byte and converted, the same text
// written in 932 and in the default 1252, its Japanese file names found, and
// the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::runCli;

const std::string kData = std::string(VORLAN_TEST_DATA) + "/code_page/";

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Choice {
    std::vector<std::string> before;  // arguments before the command's name
    std::vector<std::string> after;   // among the command's own
    Environment environment;
    const char* what;
};

// The ways of choosing 932; `convert INPUT -o -` with `mode` and the choice.
std::vector<Choice> choicesOf932() {
    return {
        {{}, {"--codepage", "932"}, {}, "option after the command"},
        {{"--codepage=932"}, {}, {}, "option before the command"},
        {{}, {}, {{"VORLAN_CODEPAGE", "932"}}, "environment"},
        {{}, {"--codepage", "932"}, {{"VORLAN_CODEPAGE", "1252"}}, "the option wins over the environment"},
    };
}

test::CliResult convert(const Choice& choice, const std::string& input, int mode) {
    std::vector<std::string> args = choice.before;
    args.push_back("convert");
    args.insert(args.end(), choice.after.begin(), choice.after.end());
    for (const std::string& arg : {std::string("--mode"), std::to_string(mode), input, std::string("-o"), std::string("-")})
        args.push_back(arg);
    return runCli(args, {}, choice.environment);
}

TEST(CliCodePage, ShiftJisIsWrittenBackByteForByteAndItsNumbersConvert) {
    const std::string shiftJis = readBytes(kData + "shift_jis.obj");
    const std::string mode1 = readBytes(kData + "shift_jis.mode1.obj");
    ASSERT_FALSE(shiftJis.empty());
    for (const Choice& choice : choicesOf932()) {
        SCOPED_TRACE(choice.what);
        const auto same = convert(choice, kData + "shift_jis.obj", 0);
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, shiftJis);
        const auto converted = convert(choice, kData + "shift_jis.obj", 1);
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(converted.out, mode1);
        // The same text from a UTF-8 file (read whole, not piece by piece).
        const auto fromUtf8 = convert(choice, kData + "japanese_utf8.obj", 0);
        EXPECT_EQ(fromUtf8.status, 0) << fromUtf8.err;
        EXPECT_EQ(fromUtf8.out, shiftJis);
    }
}

TEST(CliCodePage, TheDefault1252WritesJapaneseAsQuestionMarks) {
    const auto result = convert({{}, {}, {}, "default"}, kData + "japanese_utf8.obj", 0);
    EXPECT_EQ(result.status, 0) << result.err;
    // Windows's own conversion writes a best-fit look-alike where it has one
    // (the full-width colon and digits); the tables write "?" for all.
#ifdef _WIN32
    EXPECT_EQ(result.out, readBytes(kData + "japanese_1252_windows.obj"));
#else
    EXPECT_EQ(result.out, readBytes(kData + "japanese_1252.obj"));
#endif
}

TEST(CliCodePage, JapaneseFileNamesInTheTextAreFound) {
    test::TempFolder folder;
    for (const char* name : {"shift_jis.obj", "材質.mtl", "模様.png"})
        fs::copy_file(test::TempFolder::fromUtf8(kData + name), test::TempFolder::fromUtf8(folder / name));
    const std::string dir = fs::path(folder.path()).parent_path().string();
    const auto japanese = runCli({"info", "--codepage", "932", "shift_jis.obj"}, dir);
    ASSERT_EQ(japanese.status, 0) << japanese.err;
    EXPECT_NE(japanese.out.find("material library: " + folder / "材質.mtl" + "\n"
                                "texture:          " + folder / "模様.png" + "\n"
                                "texture size:     4x2\n"),
              std::string::npos)
        << japanese.out;
    EXPECT_NE(japanese.out.find("  \"表面\" polygons:"), std::string::npos) << japanese.out;
    // Read as 1252, the names are other characters that name no file.
    const auto western = runCli({"info", "shift_jis.obj"}, dir);
    ASSERT_EQ(western.status, 0) << western.err;
    EXPECT_EQ(western.out.find("材質"), std::string::npos) << western.out;
    EXPECT_EQ(western.out.find("texture size:     4x2"), std::string::npos) << western.out;
}

TEST(CliCodePage, AnUnknownCodePageIsAUsageError) {
    const std::string input = kData + "shift_jis.obj";
    const std::string accepted = "accepted are 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257 and 1258";
    struct Case {
        std::vector<std::string> args;
        Environment environment;
        std::string message;  // the first line on standard error
    } const cases[] = {
        {{"convert", "--codepage", "437", input, "-o", "-"}, {},
         "vorlan-cli convert: Unknown code page \"437\" (--codepage): " + accepted},
        {{"--codepage", "65001", "info", input}, {},
         "vorlan-cli info: Unknown code page \"65001\" (--codepage): " + accepted},
        {{"info", input}, {{"VORLAN_CODEPAGE", "sjis"}},
         "vorlan-cli info: Unknown code page \"sjis\" (VORLAN_CODEPAGE): " + accepted},
        {{"info", "--codepag", "932", input}, {}, "vorlan-cli info: unknown option '--codepag' (did you mean '--codepage'?)"},
        {{"--codepag=932", "info", input}, {}, "vorlan-cli: unknown option '--codepag' (did you mean '--codepage'?)"},
        {{"--codepage"}, {}, "vorlan-cli: option '--codepage' needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args, {}, c.environment);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
        EXPECT_NE(result.err.find("usage: vorlan-cli"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
    // An unusable variable is no error while the option chooses.
    const auto chosen = runCli({"info", "--codepage", "932", input}, {}, {{"VORLAN_CODEPAGE", "437"}});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
}

}  // namespace
}  // namespace vorlan
