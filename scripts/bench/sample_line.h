/* The benchmark clients' reading of the sample export: fixed column order,
 * quotes only as far as the sample needs. C and C++ alike. */
#ifndef VELKARO_BENCH_SAMPLE_LINE_H
#define VELKARO_BENCH_SAMPLE_LINE_H

#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kSampleFields = 17, kCustomerTexts = 10 };

/* What a line gives INSERT_KD: the number, and the texts of parameters 2 to
   11 of the benchmark's statement. */
typedef struct {
    long id;
    const char* text[kCustomerTexts];
    char such[11];
} SampleCustomer;

/* What a line gives INSERT_FZG, in the order of the statement's parameters. */
typedef struct {
    long id;
    long fzid;
    char part1[11];
    char part2[8];
    const char* model;
    ISC_DATE date;
    long km;
    char plate[64];
} SampleVehicle;

/* Cuts a line (changed in place) at semicolons outside double quotes and
   drops enclosing quotes; missing fields are empty. */
static inline void sample_split(char* line, const char* f[kSampleFields]) {
    int count = 0;
    line[strcspn(line, "\r\n")] = 0;
    int quoted = 0;
    char* start = line;
    for (char* p = line;; ++p) {
        if (*p == '"') quoted = !quoted;
        if ((*p == ';' && !quoted) || *p == 0) {
            const int end = *p == 0;
            *p = 0;
            if (count < kSampleFields) {
                size_t len = strlen(start);
                if (len > 2 && start[0] == '"' && start[len - 1] == '"') {
                    start[len - 1] = 0;
                    ++start;
                }
                f[count++] = start;
            }
            start = p + 1;
            if (end) break;
        }
    }
    for (int i = count; i < kSampleFields; ++i) f[i] = "";
}

static inline void sample_customer(const char* const f[kSampleFields], SampleCustomer* c) {
    c->id = atol(f[0]);
    snprintf(c->such, sizeof c->such, "%s", f[1]);
    for (char* p = c->such; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p -= 32;
    const char* texts[kCustomerTexts] = {
        f[1], f[2], f[3], f[6], f[4], f[5], *f[8] ? f[8] : f[7], *f[10] ? f[10] : f[9], f[11], c->such};
    memcpy(c->text, texts, sizeof texts);
}

static inline unsigned sample_crc16(const char* s) {
    unsigned crc = 0;
    for (; *s; ++s) {
        crc ^= (unsigned)(unsigned char)*s << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return crc;
}

/* 0 where the line has no vehicle. */
static inline int sample_vehicle(const char* const f[kSampleFields], SampleVehicle* v) {
    if (!*f[12]) return 0;
    v->id = atol(f[0]);
    v->fzid = (long)sample_crc16(f[12]);
    snprintf(v->part1, sizeof v->part1, "%s", f[12]);
    snprintf(v->part2, sizeof v->part2, "%s", strlen(f[12]) > 10 ? f[12] + 10 : "");
    v->model = f[13];
    char km[16];
    int k = 0;
    for (const char* p = f[14]; *p && k < 15; ++p)
        if (*p >= '0' && *p <= '9') km[k++] = *p;
    km[k] = 0;
    v->km = atol(km);
    k = 0;
    for (const char* p = f[15]; *p && k < 63; ++p)
        if (*p != ' ' && *p != '-') v->plate[k++] = *p;
    v->plate[k] = 0;
    struct tm t;
    memset(&t, 0, sizeof t);
    sscanf(f[16], "%d.%d.%d", &t.tm_mday, &t.tm_mon, &t.tm_year);
    t.tm_mon -= 1;
    t.tm_year -= 1900;
    isc_encode_sql_date(&t, &v->date);
    return 1;
}

#endif
