// Exports, settings and setups shared by the tests that import whole files
// under faults.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "importfile/vehicle_fields.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/test_database.h"

namespace velkaro::test {

constexpr char kHeader[] =
    "KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;KMSTAND;"
    "AMTLKENNZ;EZULDAT\r\n";

// Two VINs with one vehicle key: the first such pair among VINs that count
// up, found with the program's own key.
inline std::pair<std::string, std::string> VinsOfOneKey() {
    std::map<std::uint16_t, std::string> seen;
    for (int n = 0;; ++n) {
        const std::string digits = std::to_string(1000000 + n);
        const std::string vin = "WVWZZZ1JZXW" + digits.substr(digits.size() - 6);
        const auto [at, fresh] = seen.emplace(VehicleKey(DecodeWindows1252(vin)), vin);
        if (!fresh) return {at->second, vin};
    }
}

inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Customers 1..customers, each with one or two vehicles.
inline std::string Export(int customers) {
    std::string text = kHeader;
    for (int c = 1; c <= customers; ++c) {
        for (int v = 0; v < 1 + c % 2; ++v) {
            text += std::to_string(c) + ";M\xFCller " + std::to_string(c) +
                    ";;Hauptstr. 1;80331;M\xFCnchen;D;089;;;;;" + "WVW" + std::to_string(c * 10 + v) +
                    ";Golf;12.345;M-A " + std::to_string(c) + ";24.12.2019\r\n";
        }
    }
    return text;
}

// Customers 1..customers in pairs that come back (1, 2, 1, 2, 3, 4, 3, 4,
// ...): under COMMIT=BATCH a customer's next call waits for its earlier
// vehicles, so no batch holds more than two calls and none may take more
// than twice TIMEOUT.
inline std::string SmallGroupsExport(int customers) {
    std::string text = kHeader;
    for (int c = 1; c + 1 <= customers; c += 2) {
        for (int round = 0; round < 2; ++round) {
            for (const int id : {c, c + 1}) {
                text += std::to_string(id) + ";M\xFCller " + std::to_string(id) +
                        ";;Hauptstr. 1;80331;M\xFCnchen;D;089;;;;;" + "WVW" + std::to_string(id * 10 + round) +
                        ";Golf;12.345;M-A " + std::to_string(id) + ";24.12.2019\r\n";
            }
        }
    }
    return text;
}

// sessionLines: further lines of [SERVERINFO] ("COMMIT=SERVER\n").
inline std::string SettingsFor(const std::string& server, const std::string& path,
                               const std::string& sessionLines = "") {
    return "[SERVERINFO]\nIP=" + server + "\nPATH=" + path + "\n" + sessionLines + "[IMPORT]\nDATEI=import.txt\n";
}

inline ProcessOptions WithPassword(const std::string& password) {
    return WithEnvironment({{"ISC_PASSWORD", password}});
}

inline ProcessOptions WithServerPassword() { return WithPassword(RequireTestServer().password); }

// A throwaway database and the program set up to import an export into it.
struct ImportSetup {
    explicit ImportSetup(int customers, const std::string& sessionLines = "") {
        program.WriteIni(SettingsFor(db.Server(), db.Path(), sessionLines));
        program.WriteImport(Export(customers));
    }
    TestDatabase db;
    ProgramFolder program;
};

inline std::string CountOf(const TestDatabase& db, const std::string& table) {
    return *db.Query("SELECT COUNT(*) FROM " + table).at(0).at(0);
}

}  // namespace velkaro::test
