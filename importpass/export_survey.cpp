/*
 * Rehearses an import without executing a statement. SurveyExport hands the reader to a Survey,
 * which takes each data line through the binder and judges from the bound parameters and the
 * refusals which calls the import pass would attempt. The counts, the last accepted customer
 * number and the reasons build up in that one object, made for a single Run. With a null binder
 * the lines are only counted and params is not touched.
 */
#include "importpass/export_survey.h"

#include <cstdint>
#include <optional>

#include "base/failure.h"
#include "base/messages.h"
#include "base/text.h"
#include "database/sql_param.h"
#include "importfile/import_file_reader.h"
#include "importpass/line_binder.h"
#include "importpass/procedure_calls.h"

namespace velkaro {
namespace {

class Survey {
public:
    Survey(LineBinder* binder, const CallParameters* params) : binder_(binder), params_(params) {}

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
    // As the run: a line without a customer number is passed over, a
    // customer is called when its number changes, a vehicle for a VIN.
    void Bind(std::u16string_view line) {
        try {
            binder_->BindLine(line);
        } catch (const Failure& failure) {
            if (failure.PoisonsSession()) throw;
            Refuse(FormatText(messages::kCheckLineEndsRunFormat, {failure.Message()}), true, result_.lines + 1);
            return;
        }
        const std::int32_t id = params_->id->AsInteger();
        if (id == 0) return;
        std::optional<std::u16string> refusal;
        // Numbers 7, 7, 8 count as two customers. A refused number is not remembered, so a next
        // line with the same number counts again, just as the pass would try it again.
        if (!lastCustomer_ || id != *lastCustomer_) {
            ++result_.customers;
            if (binder_->CustomerRefusal()) {
                refusal = binder_->CustomerRefusal();
            } else {
                lastCustomer_ = id;
            }
        }
        if (binder_->LineHasVin()) {
            ++result_.vehicles;
            // A line counts as one refusal even when both its calls are refused; the customer's
            // reason is the one kept.
            if (!refusal && binder_->VehicleRefusal()) refusal = binder_->VehicleRefusal();
        }
        if (refusal) Refuse(*refusal, false, result_.lines + 1);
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
    std::optional<std::int32_t> lastCustomer_;
    ExportSurvey result_;
};

}  // namespace

ExportSurvey SurveyExport(ImportFileReader& reader, LineBinder* binder, const CallParameters* params) {
    return Survey(binder, params).Run(reader);
}

}  // namespace velkaro
