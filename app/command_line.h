// The command line: which mode a run is and which arguments belong to it.
// The mode is the first mode flag among the arguments; what follows it
// belongs to that mode. A mode of the monitoring kind reads what follows by
// rules of its own; the program's own modes keep the program's rule: -v or
// -V anywhere turns the progress lines on, --help and --version anywhere
// answer instead of the mode, and every other argument is ignored. A value
// option belongs to every mode, also one of the monitoring kind: it counts
// anywhere, with the argument after it, and is taken out of the mode's own.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro {

enum class Mode { Import, Help, Version, Check, LastImport, DatabaseHost };

struct CommandLine {
    Mode mode = Mode::Import;
    bool verbose = false;
    // For a mode with own arguments: every argument after its flag.
    std::vector<std::string> modeArguments;
    // --instance NAME, as given (empty when NAME is missing); judged by
    // CheckInstanceName.
    std::optional<std::string> instance = std::nullopt;
    bool instanceRepeated = false;
};

struct ModeFlag {
    std::string_view flag;
    Mode mode;
    // The arguments after the flag go to the mode unread, as they are.
    bool ownArguments;
};

// Every mode flag; a new mode is one row here and one case in the run's
// dispatch.
inline constexpr std::array<ModeFlag, 5> kModeFlags{{
    {"--help", Mode::Help, false},
    {"--version", Mode::Version, false},
    {"--check", Mode::Check, false},
    {"--lastimport", Mode::LastImport, true},
    {"--database-host", Mode::DatabaseHost, false},
}};

// The switches of the program's own modes, anywhere before or after the
// mode flag.
struct ProgramSwitch {
    std::string_view flag;
    bool CommandLine::*set;
};
inline constexpr std::array<ProgramSwitch, 2> kProgramSwitches{{
    {"-v", &CommandLine::verbose},
    {"-V", &CommandLine::verbose},
}};

// The options of every mode that take a value, read with the argument after
// them wherever they stand.
struct ValueOption {
    std::string_view flag;
    std::optional<std::string> CommandLine::*value;
    bool CommandLine::*repeated;
};
inline constexpr std::array<ValueOption, 1> kValueOptions{{
    {"--instance", &CommandLine::instance, &CommandLine::instanceRepeated},
}};

// arguments: without the program's own name. Never fails: whatever a mode
// of the program does not know is ignored, and a mode with own arguments
// judges them itself.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace velkaro
