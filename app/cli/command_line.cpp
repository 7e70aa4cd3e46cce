#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "convert/error.h"

namespace vorlan::cli {

namespace {

// Options that every command takes, before its name or among its own.
const std::vector<OptionEntry> kGlobalOptions = {
    {"--codepage", "N",
     "before or after the command's name: the ANSI code page of text without a byte-order mark and of all "
     "text written, 874, 932, 936, 949, 950 or 1250 to 1258 (default: VORLAN_CODEPAGE, else 1252, on "
     "Windows the system's)"},
};

// The words in a command's place that ask for the program's help or version.
const std::vector<std::string> kHelpWords = {"--help", "-h", "help"};
const std::string& kHelp = kHelpWords.front();
const std::string kVersion = "--version";

const std::string kCommandGroup = "options";
const std::string kGlobalGroup = "global options (every command)";

constexpr std::string_view kDescription =
    "The VORLAN core from the command line, for scripts, batch work and the file\n"
    "manager's thumbnails. Every command loads a file exactly as the window's open\n"
    "does, so what it prints or writes is what the window would show or save.";

constexpr std::string_view kFooter =
    "environment:\n"
    "  VORLAN_CODEPAGE=N     the code page when --codepage is not given. A byte the code page\n"
    "                        cannot map reads as Windows reads it; a character it cannot hold\n"
    "                        is written as \"?\" (on Windows as Windows writes it)\n"
    "\n"
    "exit status:\n"
    "  0  success\n"
    "  1  an error of the work, its text on standard error\n"
    "  2  a usage error, with a usage line on standard error";

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// `text`, followed by the nearest of `candidates` to `word` when one is close.
UsageError withHint(std::string text, std::string_view word, const std::vector<std::string>& candidates) {
    const std::string* best = nullptr;
    std::size_t bestDistance = 3;
    for (const std::string& candidate : candidates) {
        const auto distance = editDistance(word, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &candidate;
        }
    }
    if (best) text += usageText(UsageText::DidYouMean, {*best});
    return UsageError(text);
}

UsageError located(UsageError error, std::string command, std::string usage) {
    error.command = std::move(command);
    error.usage = std::move(usage);
    return error;
}

// The name of an option as written, without a value after "=".
std::string optionName(const std::string& word) {
    return word.starts_with("--") ? word.substr(0, word.find('=')) : word;
}

UsageError unknownOption(const std::string& word, const std::vector<std::string>& names) {
    return withHint(usageText(UsageText::UnknownOption, {optionName(word)}), optionName(word), names);
}

// Every CLI11 app reads the command line as vorlan-cli always has.
void configure(CLI::App& app) {
    // --help is looked for before the parse: anywhere after the command's name.
    app.set_help_flag();
    // Unknown options and the arguments come back in order (remaining()).
    app.allow_extras();
    // "/folder/file" is a file's name on Windows too.
    app.allow_windows_style_options(false);
    // --orbit and --wheel repeat in their order; of others the last counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void addOptions(CLI::App& app, const std::vector<OptionEntry>& options, const std::string& group) {
    for (const OptionEntry& entry : options) {
        const std::string name(entry.name);
        CLI::Option* option = entry.valueName.empty() ? app.add_flag(name)
                                                      : app.add_option(name)->type_name(std::string(entry.valueName));
        // Help shows a value that may be left out as "--lsl[=FILE.lsl]".
        if (entry.valueOptional) option->option_text("[=" + std::string(entry.valueName) + "]");
        option->description(std::string(entry.help))->group(group);
    }
}

bool isFlag(const CLI::Option& option) { return option.get_expected_max() == 0; }

// An option whose value may be left out (addOptions gives it its help text).
bool hasOptionalValue(const CLI::Option& option) { return !option.get_option_text().empty(); }

std::vector<std::string> optionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) names.push_back(option->get_name());
    return names;
}

// The commands as CLI11 apps: the program's, a group's for the commands of
// two words ("sculpt" holds "import" and "export"), and each command's.
class CommandTree {
public:
    CommandTree();
    CLI::App& program() { return m_program; }
    // The command an app reads; null for the program and a group.
    const Command* command(const CLI::App& app) const {
        const auto found = m_commands.find(&app);
        return found == m_commands.end() ? nullptr : found->second;
    }

private:
    CLI::App m_program;
    std::map<const CLI::App*, const Command*> m_commands;
};

// The help of the program, of a group and of a command. The program's is the
// layout the manual page and the bash completion are made from (packaging/).
class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(const CommandTree& tree) : m_tree(tree) {}

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        if (const Command* command = m_tree.command(*app)) return commandHelp(*app, *command);
        if (app->get_parent() != nullptr) return groupHelp(*app);
        return usageText(UsageText::ProgramUsage) + "\n       vorlan-cli " + kHelp + " | " + kVersion + "\n\n" +
               app->get_description() + "\n\ncommands:\n" + commandEntries(*app) + globalOptions(*app) + "\n" +
               app->get_footer() + "\n";
    }

private:
    std::string groupHelp(const CLI::App& group) const {
        std::string names;
        for (const CLI::App* command : group.get_subcommands({}))
            names.append(names.empty() ? "" : "|").append(command->get_name());
        return usageText(UsageText::GroupUsage, {group.get_name(), names}) + "\n\ncommands:\n" + commandEntries(group) +
               globalOptions(group);
    }

    static std::string commandHelp(const CLI::App& app, const Command& command) {
        std::string help = usageLine(command) + "\n\n" + app.get_description() + "\n";
        if (const std::string options = optionLines(app, kCommandGroup, 2); !options.empty())
            help += "\n" + kCommandGroup + ":\n" + options;
        return help + globalOptions(app);
    }

    // Each command under `app` with its usage, its summary and its options.
    std::string commandEntries(const CLI::App& app) const {
        std::string entries;
        for (const CLI::App* sub : app.get_subcommands({})) {
            const Command* command = m_tree.command(*sub);
            if (!command) {
                entries += commandEntries(*sub);
                continue;
            }
            entries.append("  ").append(command->name).append(command->usage.empty() ? "" : " ").append(command->usage);
            entries.append("\n      ").append(command->summary).append("\n");
            entries += optionLines(*sub, kCommandGroup, 6);
        }
        return entries;
    }

    static std::string globalOptions(const CLI::App& app) {
        return "\n" + kGlobalGroup + ":\n" + optionLines(app, kGlobalGroup, 2);
    }

    static std::string optionLines(const CLI::App& app, const std::string& group, std::size_t indent) {
        std::string lines;
        for (const CLI::Option* option :
             app.get_options([&](const CLI::Option* o) { return o->get_group() == group; })) {
            std::string left = option->get_name();
            if (hasOptionalValue(*option))
                left.append(option->get_option_text());
            else if (!isFlag(*option))
                left.append(" ").append(option->get_type_name());
            lines.append(indent, ' ').append(left).append(left.size() < 22 ? 22 - left.size() : 2, ' ');
            lines.append(option->get_description()).append("\n");
        }
        return lines;
    }

    const CommandTree& m_tree;
};

CommandTree::CommandTree() : m_program(std::string(kDescription), "vorlan-cli") {
    configure(m_program);
    m_program.footer(std::string(kFooter));
    m_program.formatter(std::make_shared<HelpFormatter>(*this));
    addOptions(m_program, kGlobalOptions, kGlobalGroup);
    for (const Command& command : commands()) {
        CLI::App* parent = &m_program;
        std::string name(command.name);
        if (const auto space = name.find(' '); space != std::string::npos) {
            const std::string group = name.substr(0, space);
            const auto groups =
                m_program.get_subcommands([&](const CLI::App* app) { return app->get_name() == group; });
            parent = groups.empty() ? nullptr : groups.front();
            if (!parent) {
                parent = m_program.add_subcommand(group);
                configure(*parent);
                addOptions(*parent, kGlobalOptions, kGlobalGroup);
            }
            name.erase(0, space + 1);
        }
        CLI::App* app = parent->add_subcommand(name, std::string(command.summary));
        configure(*app);
        addOptions(*app, command.options, kCommandGroup);
        addOptions(*app, kGlobalOptions, kGlobalGroup);
        m_commands[app] = &command;
    }
}

// The words as CLI11 is to read them. Four shapes of option that CLI11
// reads otherwise keep the reading vorlan-cli has always given them: a short
// option with more after it ("-oFILE", to CLI11 -o FILE) is an unknown
// option, "--flag=VALUE" a flag given a value (to CLI11 true or false),
// "--name=" an empty value (to CLI11 the next word), and an option whose value
// may be left out takes no word after it as its value. Looks no further than an
// unknown option, which the parse reports, nor, for the words before the
// command's name (`leading`), than the first that is no "--" option.
std::vector<std::string> keepingOldShapes(const CLI::App& app, std::vector<std::string> words, bool leading,
                                          const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i];
        if (word == "--" || (leading && !word.starts_with("--"))) break;
        if (word.size() < 2 || word[0] != '-') continue;
        if (word[1] != '-' && word.size() > 2) throw unknownOption(word, names);
        const CLI::Option* option = app.get_option_no_throw(optionName(word));
        if (!option) break;
        const auto equals = word.find('=');
        if (isFlag(*option) && equals != std::string::npos)
            throw usageError(UsageText::OptionTakesNoValue, {optionName(word)});
        if (isFlag(*option)) continue;
        if (hasOptionalValue(*option)) {
            // Its value only ever after "="; alone it has the empty value.
            if (equals + 1 == word.size()) throw usageError(UsageText::OptionNeedsValueAfterEquals, {optionName(word)});
            if (equals == std::string::npos) words.insert(words.begin() + std::ptrdiff_t(++i), std::string());
        } else if (equals == std::string::npos) {
            ++i;  // its value, whatever it looks like
        } else if (equals + 1 == word.size()) {
            words[i].pop_back();
            words.insert(words.begin() + std::ptrdiff_t(++i), std::string());
        }
    }
    return words;
}

// Parses `given` with `app` (CLI11 wants the words last first) and appends
// the options it took, in their order, to `args`; true when CLI11 stopped at
// an option without its value (only the last word can be one).
bool parseWith(CLI::App& app, const std::vector<std::string>& given, ParsedArgs& args, bool leading,
               const std::vector<std::string>& names) {
    const std::vector<std::string> words = keepingOldShapes(app, given, leading, names);
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        return true;
    }
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : app.parse_order()) {
        const std::size_t k = taken[option]++;
        args.options.emplace_back(option->get_name(), isFlag(*option) ? std::string() : option->results()[k]);
    }
    return false;
}

UsageError missingValue(const std::vector<std::string>& words) {
    return usageError(UsageText::OptionNeedsValue, {optionName(words.back())});
}

// Reads the command's words with its app into `args`: the options, then as
// arguments what CLI11 took for no option. Of those, before "--", a word of
// two or more characters that starts with "-" is an unknown option. Throws
// UsageError (without its command), for the first error on the line.
void readCommand(CLI::App& app, const std::vector<std::string>& words, ParsedArgs& args) {
    const std::vector<std::string> names = optionNames(app);
    const bool lacksValue = parseWith(app, words, args, false, names);
    bool ended = false;
    for (std::string& word : app.remaining()) {
        if (!ended && word == "--") {
            ended = true;
        } else if (!ended && word.size() > 1 && word[0] == '-') {
            throw unknownOption(word, names);
        } else {
            args.positionals.push_back(std::move(word));
        }
    }
    if (lacksValue) throw missingValue(words);
}

// The global options before the command's name into `args`; returns the words
// from the command's name on. CLI11 stops at the first argument
// (prefix_command) and hands it back with all after it; a word there that
// starts with "--" and is not --help or --version is an unknown option.
std::vector<std::string> readLeading(const std::vector<std::string>& arguments, ParsedArgs& args) {
    CLI::App leading;
    configure(leading);
    leading.prefix_command();
    addOptions(leading, kGlobalOptions, kGlobalGroup);
    std::vector<std::string> names = {kHelp, kVersion};
    for (const std::string& name : optionNames(leading)) names.push_back(name);
    const bool lacksValue = parseWith(leading, arguments, args, true, names);
    // A missing value is told only when no word came back: after an unknown
    // option that is the error, after --help or --version nothing else counts.
    std::vector<std::string> words = leading.remaining();
    if (words.empty() && lacksValue) throw missingValue(arguments);
    if (!words.empty() && words.front().starts_with("--") && words.front() != kHelp && words.front() != kVersion)
        throw unknownOption(words.front(), names);
    return words;
}

// The words from the command's name on. Throws UsageError for an error among
// the options before it, and with the program's help as its usage when no
// command is named.
std::vector<std::string> readProgramWords(CommandTree& tree, const std::vector<std::string>& arguments,
                                          ParsedArgs& args) {
    std::vector<std::string> words;
    try {
        words = readLeading(arguments, args);
    } catch (UsageError& error) {
        throw located(std::move(error), "", usageText(UsageText::ProgramUsage) + usageText(UsageText::SeeHelp));
    }
    if (!words.empty()) return words;
    std::string help = tree.program().help();
    help.pop_back();
    throw located(UsageError(""), "", help);
}

// The app that the first words name: a command's, or a group's when "--help"
// follows the group's name. A group ("sculpt") takes its command's name from
// the next word. Throws UsageError for an unknown or missing name.
CLI::App& chosenApp(CommandTree& tree, const std::vector<std::string>& words) {
    const std::string& first = words.front();
    const auto found = tree.program().get_subcommands([&](const CLI::App* app) { return app->get_name() == first; });
    if (found.empty()) {
        std::vector<std::string> names;
        for (const Command& command : commands()) names.emplace_back(command.name);
        throw located(withHint(usageText(UsageText::UnknownCommand, {first}), first, names), "",
                      usageText(UsageText::CommandsUsage) + usageText(UsageText::SeeHelp));
    }
    CLI::App& app = *found.front();
    if (tree.command(app)) return app;
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    std::string list;
    for (const std::string& name : names) list.append(list.empty() ? "" : "|").append(name);
    const std::string usage = usageText(UsageText::GroupUsage, {first, list}) + usageText(UsageText::SeeHelp);
    if (words.size() < 2) throw located(usageError(UsageText::MissingSubcommand), first, usage);
    if (words[1] == kHelp) return app;
    if (std::find(names.begin(), names.end(), words[1]) == names.end())
        throw located(withHint(usageText(UsageText::UnknownSubcommand, {words[1]}), words[1], names), first, usage);
    return *app.get_subcommand(words[1]);
}

}  // namespace

std::string usageLine(const Command& command) {
    return usageText(UsageText::CommandUsage, {command.name, command.usage});
}

Invocation readCommandLine(const std::vector<std::string>& arguments) {
    CommandTree tree;
    Invocation invocation;
    const std::vector<std::string> words = readProgramWords(tree, arguments, invocation.args);
    const std::string& first = words.front();
    if (std::find(kHelpWords.begin(), kHelpWords.end(), first) != kHelpWords.end())
        return {Invocation::Kind::Help, nullptr, {}, tree.program().help()};
    if (first == kVersion) return {Invocation::Kind::Version, nullptr, {}, {}};

    CLI::App& app = chosenApp(tree, words);
    invocation.command = tree.command(app);
    if (!invocation.command) return {Invocation::Kind::Help, nullptr, {}, app.help()};
    const std::string_view name = invocation.command->name;
    const std::vector<std::string> rest(words.begin() + 1 + std::count(name.begin(), name.end(), ' '), words.end());
    // Any --help after the command's name asks for its help, even as a value.
    if (std::find(rest.begin(), rest.end(), kHelp) != rest.end())
        return {Invocation::Kind::Help, nullptr, {}, app.help()};
    try {
        readCommand(app, rest, invocation.args);
    } catch (UsageError& error) {
        throw located(std::move(error), std::string(invocation.command->name), usageLine(*invocation.command));
    }
    return invocation;
}

}  // namespace vorlan::cli
