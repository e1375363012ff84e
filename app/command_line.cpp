#include "app/command_line.h"

#include <algorithm>

namespace velkaro {
namespace {

// The row of a table of flags that the argument names, or null.
template <typename Row, std::size_t N>
const Row* FindFlag(const std::array<Row, N>& table, const std::string& argument) {
    const auto* found = std::find_if(table.begin(), table.end(), [&](const Row& row) { return row.flag == argument; });
    return found == table.end() ? nullptr : found;
}

// The arguments without the value options and their values, which go into
// line.
std::vector<std::string> TakeValueOptions(const std::vector<std::string>& arguments, CommandLine& line) {
    std::vector<std::string> rest;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const ValueOption* option = FindFlag(kValueOptions, *it);
        if (option == nullptr) {
            rest.push_back(*it);
            continue;
        }
        const std::string value = it + 1 == arguments.end() ? std::string() : *++it;
        std::optional<std::string>& slot = line.*(option->value);
        // The same value twice is what a wrapper adding it again gives.
        if (slot && *slot != value) line.*(option->repeated) = true;
        slot = value;
    }
    return rest;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& all) {
    CommandLine line;
    const std::vector<std::string> arguments = TakeValueOptions(all, line);
    bool modeSeen = false;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (const ProgramSwitch* programSwitch = FindFlag(kProgramSwitches, *it)) {
            line.*(programSwitch->set) = true;
            continue;
        }
        const ModeFlag* flag = FindFlag(kModeFlags, *it);
        if (flag == nullptr) continue;
        // A person asking for help never starts a mode of the program, so
        // --help and --version count after its mode flag too.
        const bool answers = flag->mode == Mode::Help || flag->mode == Mode::Version;
        if (modeSeen && !answers) continue;
        line.mode = flag->mode;
        if (answers) return line;
        modeSeen = true;
        if (flag->ownArguments) {
            line.modeArguments.assign(it + 1, arguments.end());
            return line;
        }
    }
    return line;
}

}  // namespace velkaro
