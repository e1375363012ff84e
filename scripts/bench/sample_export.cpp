/*
 * Generates an artificial customer and vehicle export as semicolon-separated text. The outer loop
 * draws a customer, the inner one writes a line per vehicle and repeats the customer's columns, so
 * lines of one customer stand together, as the benchmark clients expect. A single random engine
 * feeds all values, so one draw more or less changes everything after it.
 */
#include "scripts/bench/sample_export.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace velkaro::bench {

std::size_t WriteSampleExport(const std::string& path, std::size_t lines) {
    // The literal is split after \xE4 because the following f and e are hex digits and would be
    // taken into the escape.
    static const char* const kNames[] = {"M\xFCller",
                                         "Sch\xE4"
                                         "fer",
                                         "Wei\xDF",
                                         "\"Becker; S\xF6hne\"",
                                         "\xD6zt\xFCrk",
                                         "Gro\xDFmann",
                                         "Hoffmann-Br\xE4uer",
                                         "Kr\xFCger"};
    static const char* const kCities[] = {"M\xFCnchen", "K\xF6ln", "Hamburg", "D\xFCsseldorf", "N\xFCrnberg"};
    static const char* const kModels[] = {"VW Golf 1.5 TSI", "Audi A4 Avant",
                                          "\x8A"
                                          "koda Octavia Combi",
                                          "BMW 320d Touring", "Mercedes-Benz Vito Tourer"};
    // Binary mode keeps the written \r\n as it is, so the sum of the fprintf results is the file
    // size.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    std::mt19937 engine(20261218);
    const auto random = [&engine] { return static_cast<unsigned>(engine()); };
    std::size_t bytes = 0;
    bytes += static_cast<std::size_t>(std::fprintf(
        file,
        "KDNR;NAME;ZUSATZNAME;STRASSE;PLZ;ORT;LAND;TELFA;TELPRIV;MOBILFA;MOBILPRIV;EMAILFA;FGSTNR;MODELLBEZ;"
        "KMSTAND;AMTLKENNZ;EZULDAT\r\n"));
    std::size_t written = 0;
    for (unsigned customer = 10000; written < lines; ++customer) {
        const unsigned vehicles = 1 + random() % 3;
        const char* name = kNames[random() % 8];
        const char* city = kCities[random() % 5];
        // Stops at the requested count even in the middle of a customer; with 0 lines only the
        // header is written.
        for (unsigned v = 0; v < vehicles && written < lines; ++v, ++written) {
            const unsigned km = random() % 300000;
            // Multiplying by 3 leaves room for up to three vehicles, so the numbers never collide:
            // customer 10000 has 30000 to 30002, the next starts at 30003. Days end at 28 to suit
            // every month.
            bytes += static_cast<std::size_t>(std::fprintf(
                file,
                "%u;%s Autohaus und Werkstatt;Inh. J\xFCrgen %s;Hauptstra\xDF"
                "e %u;%05u;%s;D;089 %06u;;0170 %07u;;"
                "info%u@example.de;WVWZZZ1JZ%08u;%s;%u.%03u km;M-AB %u;%02u.%02u.%04u\r\n",
                customer, name, name, 1 + random() % 200, random() % 99999, city, random() % 1000000,
                random() % 10000000, customer, customer * 3 + v, kModels[random() % 5], km / 1000, km % 1000,
                1 + random() % 9999, 1 + random() % 28, 1 + random() % 12, 2005 + random() % 20));
        }
    }
    std::fclose(file);
    return bytes;
}

}  // namespace velkaro::bench
