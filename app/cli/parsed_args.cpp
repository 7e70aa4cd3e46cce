// What a command reads of its parsed command line (ParsedArgs, cli.h): its options by name and the --mode value.
#include <algorithm>

#include "app/cli/cli.h"
#include "convert/error.h"

namespace vorlan::cli {

bool ParsedArgs::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> ParsedArgs::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

std::vector<std::string> ParsedArgs::values(std::string_view name) const {
    std::vector<std::string> result;
    for (const auto& o : options)
        if (o.first == name) result.push_back(o.second);
    return result;
}

int ParsedArgs::mode() const {
    const auto text = value("--mode");
    if (!text) return 0;
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '7')
        throw usageError(UsageText::Mode, {*text});
    return (*text)[0] - '0';
}

}  // namespace vorlan::cli
