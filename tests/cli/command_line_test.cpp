// vorlan-cli's command line as it reads it: the help of every command and
// group, and the ways of writing options whose reading stays as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace vorlan::test {
namespace {

const std::string kModel = std::string(VORLAN_TEST_DATA) + "/convert/model.obj";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The options listed below the line `heading` of `help` (after `skipped`
// lines, a command's summary): the lines that start with `indent` and "-".
std::vector<std::string> optionsBelow(const std::vector<std::string>& help, const std::string& heading,
                                      const std::string& indent, std::size_t skipped = 0) {
    std::vector<std::string> options;
    std::size_t i = 0;
    while (i < help.size() && help[i] != heading) ++i;
    for (i += 1 + skipped; i < help.size() && help[i].starts_with(indent + "-"); ++i)
        options.push_back(help[i].substr(indent.size()));
    return options;
}

// The line of the program's help that names `command` (its usage follows).
std::string entryOf(const std::vector<std::string>& help, const std::string& command) {
    for (const std::string& line : help)
        if (line == "  " + command || line.starts_with("  " + command + " ")) return line;
    return {};
}

TEST(CliHelp, EveryCommandAndGroupPrintsItsHelp) {
    const CliResult program = runCli({"--help"});
    ASSERT_EQ(program.status, 0) << program.err;
    const std::vector<std::string> programHelp = linesOf(program.out);
    const std::vector<std::string> globals = optionsBelow(programHelp, "global options (every command):", "  ");
    ASSERT_FALSE(globals.empty());

    struct Case {
        std::vector<std::string> args;
        std::string command;  // as the program's help lists it; empty for the group
        std::string usage;    // the first line
    } const cases[] = {
        {{"convert", "--help"}, "convert", "usage: vorlan-cli convert [--mode N] [--jobs N] [--quiet] INPUT... -o OUTPUT"},
        {{"info", "--help"}, "info", "usage: vorlan-cli info [--mode N] [--json [--full]] FILE"},
        {{"modes", "--help"}, "modes", "usage: vorlan-cli modes "},
        {{"render", "--help"}, "render",
         "usage: vorlan-cli render [--mode N] [--size WxH] [--orbit PITCH,TURN]... [--wheel DELTA]... FILE -o OUT.png"},
        {{"thumbnail", "--help"}, "thumbnail",
         "usage: vorlan-cli thumbnail [-s SIZE] [--time-limit SECONDS] [--memory-limit MIB] INPUT OUTPUT.png"},
        {{"sculpt", "import", "--help"}, "sculpt import",
         "usage: vorlan-cli sculpt import [--type T] [--mirror] [--invert] [--detail N] [--scale X,Y,Z] MAP -o OUT.obj"},
        {{"sculpt", "export", "--help"}, "sculpt export",
         "usage: vorlan-cli sculpt export [--type T] [--size WxH] [--mode N] [--mirror] [--invert] [--scale X,Y,Z] "
         "[--lsl[=FILE.lsl]] MODEL -o OUT.png [--json]"},
        {{"sculpt", "check", "--help"}, "sculpt check",
         "usage: vorlan-cli sculpt check MAP [--type T] [--mirror] [--invert] [--size X,Y,Z] [--json]"},
        {{"sculpt", "--help"}, "", "usage: vorlan-cli sculpt {check|export|import} [OPTIONS] ARGS..."},
        // --help anywhere after the command's name, even where a value would be.
        {{"--codepage", "932", "render", "x.obj", "--orbit", "1,2", "-o", "--help"}, "render",
         "usage: vorlan-cli render [--mode N] [--size WxH] [--orbit PITCH,TURN]... [--wheel DELTA]... FILE -o OUT.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> help = linesOf(result.out);
        ASSERT_GE(help.size(), 3u);
        EXPECT_EQ(help[0], c.usage);
        EXPECT_EQ(optionsBelow(help, "global options (every command):", "  "), globals);
        if (c.command.empty()) {
            // A group lists its commands as the program's help does.
            for (const std::string& command :
                 {std::string("sculpt check"), std::string("sculpt export"), std::string("sculpt import")}) {
                EXPECT_EQ(entryOf(help, command), entryOf(programHelp, command));
                EXPECT_EQ(optionsBelow(help, entryOf(help, command), "      ", 1),
                          optionsBelow(programHelp, entryOf(programHelp, command), "      ", 1));
                EXPECT_FALSE(optionsBelow(help, entryOf(help, command), "      ", 1).empty());
            }
            continue;
        }
        // The summary and the options, as the program's help lists them under the command.
        const std::string entry = entryOf(programHelp, c.command);
        ASSERT_FALSE(entry.empty());
        const auto at = std::find(programHelp.begin(), programHelp.end(), entry);
        EXPECT_EQ("      " + help[2], *(at + 1));
        EXPECT_EQ(optionsBelow(help, "options:", "  "), optionsBelow(programHelp, entry, "      ", 1));
    }
    // The program's own help under its other names.
    const std::vector<std::vector<std::string>> otherNames = {{"-h"}, {"help"}, {"--codepage", "932", "--help"}};
    for (const auto& args : otherNames) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliResult result = runCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, program.out);
    }
}

// The shapes of option that the parser would read another way than
// vorlan-cli always has; each keeps the old reading.
TEST(CliCommandLine, OptionShapesKeepTheirReading) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the first line on standard error
    } const cases[] = {
        // A short option with more after it is no option and its value.
        {{"convert", "-o=-", kModel}, "vorlan-cli convert: unknown option '-o=-' (did you mean '-o'?)"},
        {{"convert", "-qx", kModel, "-o", "-"}, "vorlan-cli convert: unknown option '-qx' (did you mean '-q'?)"},
        // Nor is a number.
        {{"convert", "-5", kModel, "-o", "-"}, "vorlan-cli convert: unknown option '-5' (did you mean '-o'?)"},
        // A flag takes no value, not even an empty one or "true".
        {{"convert", "--quiet=true", kModel, "-o", "-"}, "vorlan-cli convert: option '--quiet' takes no value"},
        {{"info", "--json=", kModel}, "vorlan-cli info: option '--json' takes no value"},
        // "--name=" gives an empty value; the next word stays an argument.
        {{"convert", "--mode=", kModel, "-o", "-"}, "vorlan-cli convert: mode must be a number from 0 to 7, not ''"},
        // A value that looks like an option is the value.
        {{"render", "--wheel", "-120", "--orbit", "-10,20", "x.obj"}, "vorlan-cli render: render needs -o OUT.png"},
        // The first error on the line is the one told.
        {{"convert", "--bogus", kModel, "-o"}, "vorlan-cli convert: unknown option '--bogus'"},
        {{"convert", "--quiet=1", "--bogus", kModel}, "vorlan-cli convert: option '--quiet' takes no value"},
        // After "--" every word is an argument.
        {{"modes", "--", "-x"}, "vorlan-cli modes: unexpected argument '-x'"},
        // A group's command is the word right after the group's name.
        {{"sculpt", "--codepage", "932", "import"}, "vorlan-cli sculpt: unknown subcommand '--codepage'"},
        // Before a command's name, only "--" words are options.
        {{"-x", "convert"}, "vorlan-cli: unknown command '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
        EXPECT_EQ(result.out, "");
    }
    // Another command's name is an argument like any other.
    const CliResult named = runCli({"convert", "info", "-o", "-"});
    EXPECT_EQ(named.status, 1);
    EXPECT_TRUE(named.err.starts_with("Cannot open file \"")) << named.err;
    EXPECT_NE(named.err.find("info\"."), std::string::npos) << named.err;
}

}  // namespace
}  // namespace vorlan::test
