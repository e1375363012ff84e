// Throughput of everything the import does per line short of the database:
// reading, splitting, column routing, every conversion and the binding into
// parameters of the declared types. Prints MB/s and lines/s.
//   velkaro_throughput [lines] [file]
//   velkaro_throughput --write lines file     only writes the sample export
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "database/sql_param.h"
#include "database/sql_statement.h"
#include "importfile/column_map.h"
#include "importfile/import_file_reader.h"
#include "importpass/line_binder.h"
#include "importpass/procedure_calls.h"
#include "scripts/bench/sample_export.h"

using namespace velkaro;

namespace {

// The parameter types of the test schema's procedures, in CallParameters order.
struct Declared {
    short type;
    short length;
};
constexpr Declared kDeclared[] = {{SQL_LONG, 4},      {SQL_VARYING, 40}, {SQL_VARYING, 40}, {SQL_VARYING, 40},
                                  {SQL_VARYING, 20},  {SQL_VARYING, 10}, {SQL_VARYING, 40}, {SQL_VARYING, 30},
                                  {SQL_VARYING, 30},  {SQL_VARYING, 60}, {SQL_VARYING, 10}, {SQL_LONG, 4},
                                  {SQL_LONG, 4},      {SQL_VARYING, 10}, {SQL_VARYING, 7},  {SQL_VARYING, 30},
                                  {SQL_TYPE_DATE, 4}, {SQL_LONG, 4},     {SQL_VARYING, 12}};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write") {
        bench::WriteSampleExport(argv[3], std::strtoul(argv[2], nullptr, 10));
        return 0;
    }
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::string path = argc > 2 ? argv[2] : "/tmp/velkaro-throughput.txt";
    const std::size_t bytes = bench::WriteSampleExport(path, lines);

    // The two calls' parameters as the test schema declares them, in the
    // order of their markers.
    SqlStatement customer;
    SqlStatement vehicle;
    std::vector<SqlStatement::DeclaredParameter> customerParams;
    std::vector<SqlStatement::DeclaredParameter> vehicleParams;
    for (std::size_t i = 0; i < std::size(kDeclared); ++i) {
        if (i < kCustomerCallMarkers.size()) {
            customerParams.push_back(
                {kDeclared[i].type, kDeclared[i].length, std::u16string(kCustomerCallMarkers[i].marker)});
        } else {
            const std::size_t v = i - kCustomerCallMarkers.size();
            vehicleParams.push_back(
                {kDeclared[i].type, kDeclared[i].length, std::u16string(kVehicleCallMarkers[v].marker)});
        }
    }
    customer.DeclareParameters(customerParams);
    vehicle.DeclareParameters(vehicleParams);
    const CallParameters p = ParametersOf(customer, vehicle);

    const auto start = std::chrono::steady_clock::now();
    ImportFileReader reader;
    reader.Open(DecodeUtf8(path).value());
    const ColumnMap map = BuildColumnMap(reader.ReadLine(), HeaderVocabulary::Internal);
    CheckColumnMap(map);
    LineBinder binder(p, map, DateSettings{DateOrder::DayMonthYear, u'.'},
                      [] { return std::chrono::year{2026} / 12 / 18; });
    std::size_t read = 0;
    long long checksum = 0;
    while (!reader.AtEnd()) {
        binder.BindLine(reader.ReadLine());
        checksum += p.id->AsInteger() + p.fzid->AsInteger();
        ++read;
    }
    reader.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("lines      %zu\nbytes      %zu\nseconds    %.3f\nMB/s       %.1f\nlines/s    %.0f\n(checksum %lld)\n",
                read, bytes, seconds, static_cast<double>(bytes) / 1e6 / seconds, static_cast<double>(read) / seconds,
                checksum);
    std::remove(path.c_str());
    return read == lines ? 0 : 1;
}
