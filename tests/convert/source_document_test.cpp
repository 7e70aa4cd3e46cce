// The source document: normalisation, the mtllib rule, expandPathIn and
// findDiffuseMap, on real files.
#include "convert/source_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/error.h"
#include "convert/text.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using test::TempFolder;
using test::Lines;
using test::toVector;

// Each tab becomes one blank and runs are not merged, so "2 \t3" ends up as "2  3" with two
// blanks. Trimming also takes the control characters \x01 and \x0B at the ends. Lines left empty
// stay in the list, so a line's index still matches its place in the file.
TEST(LoadSourceDocument, NormalisesEveryLineAndKeepsItsPlace) {
    TempFolder folder;
    const std::string file = folder.write("model.obj",
                                          "v\t1\t2 \t3\r\n"
                                          " \t \r\n"
                                          "\t  # comment  with  blanks \x01\r\n"
                                          "\r"
                                          "f 1 2 3   \x0B\n"
                                          "caf\xE9\t!");
    LineList lines;
    EXPECT_EQ(loadSourceDocument(lines, file), "");
    EXPECT_EQ(toVector(lines), (Lines{"v 1 2  3", "", "# comment  with  blanks", "", "f 1 2 3", "caf\xC3\xA9 !"}));
}

TEST(LoadSourceDocument, NormalisesLongLines) {
    TempFolder folder;
    // The kept line has 70000 + 1 + 70000 = 140001 characters. The tab sits in its middle, so
    // replacing and trimming must both work on a line of that length, and the short line after it
    // must still come out separately.
    const std::string body = std::string(70000, 'x') + "\t" + std::string(70000, 'y');
    LineList lines;
    loadSourceDocument(lines, folder.write("long.obj", " \t" + body + "\t \r\nv 1 2 3\n"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(70000, 'x') + " " + std::string(70000, 'y'));
    EXPECT_EQ(lines[1], "v 1 2 3");
}

TEST(LoadSourceDocument, FindsTheLastMaterialLibraryWithAName) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    struct Case {
        const char* what;
        std::string text;
        // The expected full path, or empty when no line names a library. Apart from the document
        // itself no file is written here, so the path is worked out without looking for the
        // library.
        std::string library;
    } const cases[] = {
        {"none", "v 1 2 3\n", ""},
        {"plain", "mtllib a.mtl\n", folder / "a.mtl"},
        {"leading blanks", "  \tmtllib a.mtl\n", folder / "a.mtl"},
        {"other case", "MTLLIB a.mtl\n", ""},
        {"letters after the keyword", "mtllibx b.mtl\n", folder / "b.mtl"},
        {"two names", "mtllib a.mtl b.mtl\n", folder / "a.mtl"},
        {"quoted with blanks", "mtllib \"my model.mtl\"\n", folder / "my model.mtl"},
        {"the later one", "mtllib a.mtl\nmtllib sub/b.mtl\n", folder / "sub/b.mtl"},
        {"keyword alone after a name", "mtllib a.mtl\nmtllib\n", folder / "a.mtl"},
        {"absolute", "mtllib /lib/./x/../materials.mtl\n", "/lib/materials.mtl"},
        {"dot-dot", "mtllib ../shared/m.mtl\n", std::filesystem::path(folder.path()).parent_path().parent_path().string() + "/shared/m.mtl"},
        {"a name that names no file", "mtllib missing.mtl\n", folder / "missing.mtl"},
    };
    // The keyword is matched as a case-sensitive prefix, which is why "mtllibx b.mtl" counts and
    // "MTLLIB a.mtl" does not. Only the first name on a line is taken. A later line replaces an
    // earlier one only if it has a name, so a bare "mtllib" leaves a.mtl in force.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineList lines;
        EXPECT_EQ(loadSourceDocument(lines, folder.write("m.obj", c.text)), c.library);
    }
}

TEST(LoadSourceDocument, BareNameHasNoFolderSoNoLibrary) {
    TempFolder folder;
    folder.write("m.obj", "mtllib m.mtl\n");
    folder.write("m.mtl", "map_Kd t.png\n");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes. While it is changed, "m.obj" can be read, yet its name
    // holds no folder part to resolve m.mtl against.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    LineList lines;
    const std::string library = loadSourceDocument(lines, "m.obj");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(library, "");
    EXPECT_EQ(lines.size(), 1u);
}

// The list is replaced only once a read has succeeded. An empty file is a successful read and does
// clear the list, whereas a missing one throws and leaves "v 1 2 3" in place.
TEST(LoadSourceDocument, AFailedReadKeepsThePreviousDocument) {
    TempFolder folder;
    LineList lines;
    loadSourceDocument(lines, folder.write("a.obj", "v 1 2 3\n"));
    EXPECT_THROW(loadSourceDocument(lines, folder / "missing.obj"), FileOpenError);
    EXPECT_EQ(toVector(lines), Lines{"v 1 2 3"});
    EXPECT_EQ(loadSourceDocument(lines, folder.write("empty.obj", "")), "");
    EXPECT_TRUE(lines.empty());
}

TEST(ExpandPathIn, ResolvesAgainstAFolderThatCanBeEntered) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    folder.write("file", "x");
    const auto cwd = std::filesystem::current_path();
    struct Case {
        std::string folder, name, result;
    } const cases[] = {
        {folder.path(), "a.mtl", folder / "a.mtl"},
        {folder / "sub", "../a.mtl", folder / "a.mtl"},
        {folder / "sub/", "/abs/x/../y.mtl", "/abs/y.mtl"},
        {folder / "sub/../sub/", "./t.png", folder / "sub/t.png"},
        {folder / "missing/", "a.mtl", ""},
        {folder / "file", "a.mtl", ""},  // not a folder
        {"", "a.mtl", ""},
        {folder.path(), "", ""},
    };
    // A folder may be given with or without its closing slash and may hold dots itself. A missing
    // folder, a plain file, an empty folder or an empty name gives an empty result instead of an
    // error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " + " + c.name);
        EXPECT_EQ(expandPathIn(c.folder, c.name), c.result);
        EXPECT_EQ(std::filesystem::current_path(), cwd);  // the working folder is never changed
    }
}

TEST(ExpandPathIn, AFolderWithoutSearchPermissionCannotBeEntered) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may search every folder";
    TempFolder folder;
    std::filesystem::create_directory(folder / "locked");
    // Mode 0600 lets the owner read and write the folder but lacks the search bit that entering it
    // needs.
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0600), 0);
    EXPECT_EQ(expandPathIn(folder / "locked/", "a.mtl"), "");
}

TEST(FindDiffuseMap, TakesTheLastMapKdWithAName) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string text;
        std::string picture;
    } const cases[] = {
        {"none", "newmtl a\nKd 1 1 1\n", ""},
        {"plain", "map_Kd t.png\n", folder / "t.png"},
        {"tabs and blanks before", "\t  map_Kd\tt.png\n", folder / "t.png"},
        {"other case", "MAP_KD t.png\n", ""},
        {"an option first", "map_Kd -s 1 1 1 t.png\n", folder / "-s"},
        {"commas become full stops", "map_Kd a,b.png\n", folder / "a.b.png"},
        {"quoted", "map_Kd \"my pic.png\"\n", folder / "my pic.png"},
        {"the last one", "map_Kd a.png\nmap_Kd b.png\n", folder / "b.png"},
        {"keyword alone keeps the earlier", "map_Kd a.png\nmap_Kd\n", folder / "a.png"},
        {"a later name in no folder", "map_Kd a.png\nmap_Kd /../x.png\n", "/x.png"},
    };
    // The first field after the keyword is the name, so an option such as "-s" is taken as one.
    // Commas turn into full stops before the path is built. In "/../x.png" the parent of the root
    // is the root itself, which gives "/x.png".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findDiffuseMap(folder.write("m.mtl", c.text)), c.picture);
    }
    // A library that cannot be opened is an error, kept apart from one that opens but names no
    // map, which gives an empty string.
    EXPECT_THROW(findDiffuseMap(folder / "missing.mtl"), FileOpenError);
}

}  // namespace
}  // namespace vorlan
