#include "importpass/export_survey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "base/codepage.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/sql_param.h"
#include "importfile/import_file_reader.h"
#include "importpass/line_binder.h"
#include "importpass/procedure_calls.h"
#include "importpass/record_rules.h"

namespace velkaro {
namespace {

class Survey {
public:
    Survey(LineBinder* binder, const CallParameters* params, bool controlLetters)
        : binder_(binder), params_(params), controlLetters_(controlLetters) {}

    // The header is line 1, the first data line 2.
    ExportSurvey Run(ImportFileReader& reader) {
        try {
            while (!reader.AtEnd()) {
                const std::u16string_view line = reader.ReadLine();
                ++result_.lines;
                if (binder_ != nullptr) Bind(line);
                if (result_.endsRun) return result_;
            }
        } catch (const Failure& failure) {
            // The file itself failed at the next line.
            Refuse(FormatText(messages::kCheckLineEndsRunFormat, {failure.Message()}), true, result_.lines + 2);
            return result_;
        }
        try {
            reader.VerifyUnchanged();
        } catch (const Failure& failure) {
            Refuse(FormatText(messages::kCheckLineEndsRunFormat, {failure.Message()}), true, result_.lines + 1);
        }
        return result_;
    }

private:
    // By the run's record rules (record_rules.h).
    void Bind(std::u16string_view line) {
        try {
            binder_->BindLine(line);
        } catch (const Failure& failure) {
            if (failure.PoisonsSession()) throw;
            Refuse(FormatText(messages::kCheckLineEndsRunFormat, {failure.Message()}), true, result_.lines + 1);
            return;
        }
        const int number = result_.lines + 1;
        const LineRecord record = binder_->Record();
        if (!record.MakesCalls()) {
            if (HoldsData(line)) result_.skipped.Add(number);
            return;
        }
        // A call that is made is taken as accepted: the survey cannot know the database's answer.
        const DueCall customer = record.CustomerCall(lastCustomer_);
        if (customer.due) {
            ++result_.customers;
            if (customer.Made()) lastCustomer_ = record.customer;
        }
        const DueCall vehicle = record.VehicleCall();
        if (vehicle.due) {
            NoteVehicle(number);
            ++result_.vehicles;
        }
        // Only what the calls send is stored: a repeated customer's fields,
        // unmapped columns and text beyond an input's length are not.
        if (controlLetters_ && ((customer.Made() && SendsControlLetter(kCustomerCallMarkers)) ||
                                (vehicle.Made() && SendsControlLetter(kVehicleCallMarkers))))
            result_.controlLetters.Add(number);
        // One refused line, however many of its calls are refused.
        const std::optional<std::u16string>& refusal = customer.refusal ? customer.refusal : vehicle.refusal;
        if (refusal) Refuse(*refusal, false, number);
    }

    void NoteVehicle(int number) {
        if (binder_->DateOfToday()) result_.datesOfToday.Add(number);
        const std::u16string vin = params_->fgstt1->AsText() + u"\n" + params_->fgstt2->AsText();
        const auto [at, fresh] =
            vinOfKey_.emplace(std::pair(params_->kdid->AsInteger(), params_->fzid->AsInteger()), vin);
        if (!fresh && at->second != vin) result_.sharedVehicleKeys.Add(number);
    }

    // More than separators, quotes and blanks: a line that was meant to carry a record.
    static bool HoldsData(std::u16string_view line) {
        return std::any_of(line.begin(), line.end(), [](char16_t c) { return c > u' ' && c != u';' && c != u'"'; });
    }

    // A letter of Windows-1252's bytes 0x80 to 0x9F, which ISO8859_1 reads
    // as controls, in a text one of the call's inputs holds.
    template <std::size_t N>
    bool SendsControlLetter(const std::array<MarkerSlot, N>& markers) const {
        return std::any_of(markers.begin(), markers.end(), [this](const MarkerSlot& slot) {
            const std::u16string text = (params_->*slot.parameter)->AsText();
            return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF && CharToWindows1252(c); });
        });
    }

    void Refuse(const std::u16string& reason, bool endsRun, int number) {
        ++result_.refusedLines;
        if (result_.firstRefusals.size() < kShownRefusals) {
            result_.firstRefusals.push_back(FormatText(messages::kCheckLineFormat, {DecimalText(number), reason}));
        }
        result_.endsRun = result_.endsRun || endsRun;
    }

    LineBinder* binder_;
    const CallParameters* params_;
    bool controlLetters_;
    std::optional<std::int32_t> lastCustomer_;
    // Each customer's VINs by their key.
    std::map<std::pair<std::int32_t, std::int32_t>, std::u16string> vinOfKey_;
    ExportSurvey result_;
};

}  // namespace

ExportSurvey SurveyExport(ImportFileReader& reader, LineBinder* binder, const CallParameters* params,
                          bool controlLetters) {
    return Survey(binder, params, controlLetters).Run(reader);
}

}  // namespace velkaro
