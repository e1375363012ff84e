// Reads the import file line by line, in Windows-1252 or UTF-8 as
// DecideCharset finds.
//
// A line ends at LF, CR LF, a Ctrl-Z byte or the end of the file; a CR that
// is not followed by LF is dropped. Ctrl-Z where a line would begin is the end
// of the file. The file is read through one fixed buffer, so memory does not
// grow with the file (only with the longest line, which is bounded).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_stamp.h"

namespace velkaro {

// Real export lines are a few hundred bytes; a line beyond this (a file
// without line ends) ends the run with Failure "Fehler in der Importdatei!"
// before it can take the machine's memory, and DecideCharset finds it
// before anything is marked.
inline constexpr std::size_t kMaxLineLength = std::size_t{4} << 20;

// The export's character set: Windows-1252, as dealer systems have always
// written it, or UTF-8, as newer ones do; Auto decides for the whole file.
enum class ExportCharset { Auto, Windows1252, Utf8 };

// How many lines something holds, and the first of them (numbered as an
// editor numbers them, the header is 1).
struct LineCount {
    static constexpr std::size_t kShown = 5;
    int count = 0;
    std::vector<int> first;
    void Add(int line) {
        if (first.empty() || first.back() != line) {
            ++count;
            if (first.size() < kShown) first.push_back(line);
        }
    }
};

// Which rule decided the character set, and from which line on (counted as
// an editor counts, the header is 1; 0 where no line decided).
struct CharsetDecision {
    enum class Rule {
        Setting,        // DateiZeichensatz named it
        ByteOrderMark,  // UTF-8
        NotUtf8,        // Windows-1252: a byte no UTF-8 text holds
        DealerLetters,  // UTF-8: ä, ß, é, Š, „ “, € and their kin in UTF-8
        NeverText,      // Windows-1252: UTF-8 would give characters no text holds
        AsciiOnly,      // no byte above 0x7F: both read the same
    };
    Rule rule = Rule::Setting;
    int line = 0;
};

class ImportFileReader {
public:
    ImportFileReader();
    ~ImportFileReader();
    ImportFileReader(const ImportFileReader&) = delete;
    ImportFileReader& operator=(const ImportFileReader&) = delete;

    // Throws IoFailure with the program's text for the cause, and Failure
    // "Importdatei ist keine reguläre Datei" for a FIFO, a device, a socket
    // or a folder, at once: nothing but a regular file can be an export.
    void Open(std::u16string_view fileName);
    // The open file's attributes (fstat); throws IoFailure.
    struct stat Status() const;
    // Reads the whole file once, before its first line, and decides how its
    // lines are read. Under Auto: UTF-8 when it begins with the UTF-8
    // byte-order mark; Windows-1252 when it is not valid UTF-8; UTF-8 when
    // its multi-byte characters include letters or signs a dealer export
    // holds (Latin-1 Supplement, Latin Extended-A and -B, General
    // Punctuation, the euro sign); Windows-1252 when they include one that
    // no text holds (a C1 control, a private-use character, a
    // noncharacter); otherwise (only other scripts and symbols: D8 BD is
    // U+063D, and "Ø½" too) it cannot tell, and throws Failure naming
    // DateiZeichensatz and the first line with a multi-byte sequence, as a
    // misread UTF-8 export would garble every umlaut. Asked for UTF-8, a
    // file that is not valid UTF-8 throws Failure "Fehler in der
    // Importdatei!". The mark is dropped.
    // A line longer than kMaxLineLength throws that Failure too, whatever
    // the character set. Returns the character set the lines are read in.
    ExportCharset DecideCharset(ExportCharset wanted);
    // After DecideCharset: throws Failure "Importdatei ohne Datenzeile ..."
    // when no line after the header holds more than blanks: a header alone
    // is an interrupted delivery, not a dealer without customers.
    void RequireDataLine() const;
    // After DecideCharset: why it decided as it did.
    const CharsetDecision& Decision() const { return decision_; }
    // After DecideCharset: the lines that hold a CR not followed by LF (it
    // is dropped, and joins what stands on either side), and the last line
    // when no line end follows it (a file cut in its last line looks so).
    const LineCount& LoneCrLines() const { return survey_.loneCr; }
    int UnendedLastLine() const { return survey_.unended; }
    // The open file must still match the stamp (when that is of a regular
    // file) when a read meets the end of the file, before its last line is
    // handed out, and at VerifyUnchanged; else Failure "Importdatei während
    // des Imports geändert" is thrown: a file cut, extended or rewritten
    // while it is read would import half a line, or a mix of two exports,
    // reported as read whole.
    void ExpectUnchanged(const FileStamp& stamp) { expected_ = stamp; }
    // After the last line, whatever ended the data (the end of the file, the
    // Ctrl-Z end mark): the content cannot skip the check.
    void VerifyUnchanged() const;
    // From the next line on, a line is handed out up to and including its
    // columns-th field separator (';' outside double quotes, as the data
    // lines are split), the rest read but not kept: memory then follows the
    // fields a run uses, not the fields a line has. 0 keeps whole lines.
    void KeepColumns(std::size_t columns) { keepColumns_ = columns; }
    // The next line, valid until the next call; empty at the end of the file.
    std::u16string_view ReadLine();
    // True when no byte is left or the next byte is Ctrl-Z. May read ahead.
    bool AtEnd();
    void Close() noexcept;

private:
    bool Fill();

    void Rewind(off_t to);
    // The lines of a block as DecideCharset reads them through.
    void SurveyLines(const unsigned char* begin, const unsigned char* end);

    FileDescriptor file_;
    std::optional<FileStamp> expected_;
    bool utf8_ = false;
    std::string lineBytes_;  // a UTF-8 line's bytes, decoded at its end
    bool eof_ = false;
    std::vector<unsigned char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::u16string line_;
    std::size_t keepColumns_ = 0;
    // What DecideCharset's reading found of the lines.
    struct LineSurvey {
        std::size_t length = 0;
        int line = 0;  // the header is 0
        bool atStart = true;
        bool text = false;
        bool ended = false;  // Ctrl-Z where a line begins
        bool dataLine = false;
        // UTF-8 read along: the sequence under way and the first line of each kind.
        int need = 0;
        char32_t code = 0;
        int firstInvalid = 0;
        int firstMultiByte = 0;
        int firstDealer = 0;
        int firstNeverText = 0;
        bool pendingCr = false;
        LineCount loneCr;
        int unended = 0;
    } survey_;
    CharsetDecision decision_;
    void SurveyUtf8(unsigned char byte);
    CharsetDecision Decide(ExportCharset wanted, bool mark, bool valid) const;
    void ClassifyUtf8(char32_t code);
};

}  // namespace velkaro
