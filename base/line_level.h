// What a printed line is to the run: outputs that keep a priority per line
// (the systemd journal) show it; elsewhere every line is the same.
#pragma once

namespace velkaro {

enum class LineLevel {
    Info,
    // A refused record: the run goes on.
    Warning,
    // The failure that ends the run.
    Error,
};

}  // namespace velkaro
