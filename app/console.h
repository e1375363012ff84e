// Where the program's lines go. Every line ends in CR LF and is written at
// once; a refused write throws IoFailure.
#pragma once

#include <string>
#include <string_view>

namespace velkaro {

class Console {
public:
    virtual ~Console() = default;
    virtual void WriteLine(std::u16string_view text) = 0;
};

// Standard output (or any descriptor): a terminal gets the locale's
// character set, a file or a pipe gets Windows-1252.
class FdConsole final : public Console {
public:
    explicit FdConsole(int fd);
    void WriteLine(std::u16string_view text) override;

private:
    std::string Encode(std::u16string_view text) const;

    int fd_;
    bool terminal_;
    std::string terminalCodeset_;
};

// "E/A-Fehler 105" when the descriptor is closed or not open for writing,
// "Dateizugriff verweigert" for EACCES/EPERM, else "E/A-Fehler <errno>".
std::u16string ConsoleErrorText(int error);

}  // namespace velkaro
