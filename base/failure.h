// The failures of the program. Each carries exactly the text that is printed.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace velkaro {

class Failure : public std::exception {
public:
    explicit Failure(std::u16string_view message);
    const std::u16string& Message() const noexcept { return message_; }
    // The message as UTF-8, for reports that leave the console rules (stderr).
    const char* what() const noexcept override { return utf8_.c_str(); }
    // True when no later step of the session can succeed after this failure:
    // it ends the run even where a single record's failure would not.
    virtual bool PoisonsSession() const noexcept { return false; }

private:
    std::u16string message_;
    std::string utf8_;
};

// Opening, reading or writing a file or the console failed.
class IoFailure : public Failure {
public:
    using Failure::Failure;
};

// A token could not be turned into the value its field needs.
class ConversionFailure : public Failure {
public:
    using Failure::Failure;
};

}  // namespace velkaro
