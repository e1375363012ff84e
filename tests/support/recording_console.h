// A console that keeps the lines it is given, for tests that drive a run in
// the test's own process; it can refuse a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "base/failure.h"

namespace velkaro::test {

class RecordingConsole final : public Console {
public:
    // Line number failAt (counted from 1) is refused with "E/A-Fehler 28";
    // 0 refuses none.
    explicit RecordingConsole(std::size_t failAt = 0) : failAt_(failAt) {}

    void WriteLine(std::u16string_view text, LineLevel level = LineLevel::Info) override {
        if (++count_ == failAt_) throw IoFailure(u"E/A-Fehler 28");
        lines.emplace_back(text);
        levels.push_back(level);
    }

    std::vector<std::u16string> lines;
    std::vector<LineLevel> levels;

private:
    std::size_t failAt_;
    std::size_t count_ = 0;
};

}  // namespace velkaro::test
