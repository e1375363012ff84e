/* The least a client can do for the same import: one attach with the same
 * parameter block, one transaction with the same TPB, both procedure calls
 * prepared once, INSERT_KD per new customer and INSERT_FZG per vehicle, each
 * followed by isc_commit_retaining; naive parsing (fixed column order,
 * quotes only as far as the sample export needs). It is the yardstick for velkaro's overhead, not a product.
 *   baseline_client ATTACH-STRING IMPORT-FILE     (password in ISC_PASSWORD) */
#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sample_line.h"

/* Shared by the database calls of this client. A new call overwrites it, so the result has to be
   looked at before the next one. */
static ISC_STATUS_ARRAY status;

/* An error is a vector that starts with 1 (isc_arg_gds) and a nonzero code. Anything else, a mere
   warning included, lets the caller go on; an error ends the process with 1. */
static void check(const char* what) {
    if (status[0] == 1 && status[1] != 0) {
        /* fb_interpret moves this pointer on by one message per call and returns 0 at the end, so
           the loop prints the whole chain. */
        const ISC_STATUS* p = status;
        char text[512];
        fprintf(stderr, "%s failed:\n", what);
        while (fb_interpret(text, sizeof text, &p)) fprintf(stderr, "  %s\n", text);
        exit(1);
    }
}

typedef struct {
    XSQLDA* da;
    char* data[32];
    short nulls[32];
} Call;

/* Describes the markers first, because the buffers are sized from the lengths the server reports.
   The limit of 32 is shared by the XSQLDA and both arrays in Call; the largest statement here has
   11 markers. The buffers live until the process ends. */
static void prepare(isc_db_handle* db, isc_tr_handle* tr, isc_stmt_handle* stmt, Call* call, const char* sql) {
    isc_dsql_allocate_statement(status, db, stmt);
    check("allocate");
    isc_dsql_prepare(status, tr, stmt, 0, sql, 3, NULL);
    check(sql);
    call->da = calloc(1, XSQLDA_LENGTH(32));
    call->da->version = SQLDA_VERSION1;
    call->da->sqln = 32;
    isc_dsql_describe_bind(status, stmt, 3, call->da);
    check("describe");
    for (int i = 0; i < call->da->sqld; ++i) {
        XSQLVAR* v = &call->da->sqlvar[i];
        /* The lowest bit of sqltype only says whether null is allowed, so it is masked out. As
           VARCHAR a text carries its own length and needs no padding with blanks. */
        if ((v->sqltype & ~1) == SQL_TEXT) v->sqltype = SQL_VARYING;
        /* With the null bit set the indicator is read; it stays 0, so an empty text goes out as an
           empty string and not as NULL. */
        v->sqltype |= 1;
        /* Two bytes more than the declared length, for the length prefix of a VARCHAR: 40
           characters take 42 bytes. */
        call->data[i] = calloc(1, (size_t)v->sqllen + 2);
        v->sqldata = call->data[i];
        v->sqlind = &call->nulls[i];
        call->nulls[i] = 0;
    }
}

static void set_text(Call* call, int i, const char* text) {
    XSQLVAR* v = &call->da->sqlvar[i];
    size_t n = strlen(text);
    /* Longer text is cut to the declared length, which also keeps the copy inside the buffer: 45
       characters for a VARCHAR(40) become 40. */
    if (n > (size_t)v->sqllen) n = (size_t)v->sqllen;
    short len = (short)n;
    memcpy(v->sqldata, &len, 2);
    memcpy(v->sqldata + 2, text, n);
}

/* Writes four bytes without looking at the described type, so the marker has to be an INTEGER. */
static void set_int(Call* call, int i, ISC_LONG value) { memcpy(call->da->sqlvar[i].sqldata, &value, 4); }

/* A procedure call: committed when it succeeds; a refused one is counted and
   the import goes on, as velkaro does. */
static long refused = 0;
static int exec_call(isc_tr_handle* tr, isc_stmt_handle* stmt, Call* call) {
    isc_dsql_execute2(status, tr, stmt, 3, call->da, NULL);
    /* The same test as in check, but an error here is only counted, and nothing is committed for
       it. */
    if (status[0] == 1 && status[1]) {
        ++refused;
        return 0;
    }
    /* Retaining keeps the transaction handle usable, so the next call runs without a new start. */
    isc_commit_retaining(status, tr);
    check("commit retaining");
    return 1;
}

/* For statements that must succeed: an error ends the program. A null call stands for a statement
   without markers. */
static void exec_commit(isc_tr_handle* tr, isc_stmt_handle* stmt, Call* call) {
    isc_dsql_execute2(status, tr, stmt, 3, call ? call->da : NULL, NULL);
    check("execute");
    isc_commit_retaining(status, tr);
    check("commit retaining");
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    /* Without ISC_PASSWORD the attach goes out with an empty one and fails. */
    const char* password = getenv("ISC_PASSWORD");
    if (password == NULL) password = "";
    /* An entry of the parameter block has a single length byte, so 255 is the limit. The block
       then needs at most 1 + 8 + 257 + 11 = 277 of its 300 bytes. */
    if (strlen(password) > 255) return 2;
    char dpb[300];
    int n = 0;
    dpb[n++] = isc_dpb_version1;
    dpb[n++] = isc_dpb_user_name;
    dpb[n++] = 6;
    memcpy(dpb + n, "SYSDBA", 6);
    n += 6;
    dpb[n++] = isc_dpb_password;
    dpb[n++] = (char)strlen(password);
    memcpy(dpb + n, password, strlen(password));
    n += (int)strlen(password);
    dpb[n++] = isc_dpb_lc_ctype;
    dpb[n++] = 9;
    memcpy(dpb + n, "ISO8859_1", 9);
    n += 9;
    isc_db_handle db = 0;
    isc_attach_database(status, 0, argv[1], &db, (short)n, dpb);
    check("attach");
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db, (unsigned short)sizeof tpb, tpb);
    check("start");

    isc_stmt_handle mark = 0;
    Call none = {0};
    prepare(&db, &tr, &mark, &none, "UPDATE KUNDEN set INAS400='N'");
    exec_commit(&tr, &mark, NULL);
    isc_stmt_handle mark2 = 0;
    prepare(&db, &tr, &mark2, &none, "UPDATE FZG set INAS400='N'");
    exec_commit(&tr, &mark2, NULL);

    isc_stmt_handle kd = 0, fzg = 0;
    Call kdCall = {0}, fzgCall = {0};
    prepare(&db, &tr, &kd, &kdCall,
            "EXECUTE PROCEDURE INSERT_KD(?,?,?,?,?,?,?,1,1,NULL,?,?,NULL,NULL,NULL,NULL,?,NULL,NULL,NULL,NULL,NULL,"
            "NULL,NULL,NULL,NULL,NULL,NULL,NULL,?,NULL,NULL)");
    prepare(&db, &tr, &fzg, &fzgCall,
            "EXECUTE PROCEDURE INSERT_FZG(?,?,?,?,NULL,NULL,?,NULL,?,?,NULL,NULL,NULL,NULL,NULL,?,NULL,NULL,NULL)");

    FILE* in = fopen(argv[2], "rb");
    if (!in) return 1;
    static char line[1 << 16];
    /* The header line is read and dropped; the column order is fixed. */
    if (!fgets(line, sizeof line, in)) return 1;
    long last = -999999999, customers = 0;
    while (fgets(line, sizeof line, in)) {
        const char* f[kSampleFields];
        sample_split(line, f);
        long id = atol(f[0]);
        if (id == 0) continue;
        /* Only an accepted call sets last. A refused customer is therefore tried again on its next
           line, with that line's texts, while further lines of an accepted one make no call. */
        if (id != last) {
            SampleCustomer c;
            sample_customer(f, &c);
            set_int(&kdCall, 0, (ISC_LONG)id);
            for (int i = 0; i < kCustomerTexts; ++i) set_text(&kdCall, i + 1, c.text[i]);
            if (exec_call(&tr, &kd, &kdCall)) {
                last = id;
                ++customers;
            }
        }
        SampleVehicle v;
        if (!sample_vehicle(f, &v)) continue;
        set_int(&fzgCall, 0, (ISC_LONG)v.id);
        set_int(&fzgCall, 1, (ISC_LONG)v.fzid);
        set_text(&fzgCall, 2, v.part1);
        set_text(&fzgCall, 3, v.part2);
        set_text(&fzgCall, 4, v.model);
        memcpy(fzgCall.da->sqlvar[5].sqldata, &v.date, sizeof v.date);
        set_int(&fzgCall, 6, (ISC_LONG)v.km);
        set_text(&fzgCall, 7, v.plate);
        exec_call(&tr, &fzg, &fzgCall);
    }
    fclose(in);
    /* The import time is stored only if a customer was accepted and no call, vehicles included,
       was refused. */
    if (customers > 0 && refused == 0) {
        isc_stmt_handle upd = 0;
        Call updCall = {0};
        prepare(&db, &tr, &upd, &updCall, "UPDATE EINSTELLUNGEN SET LASTIMPORT=? WHERE ID=1");
        ISC_TIMESTAMP now;
        time_t secs = time(NULL);
        struct tm local;
        localtime_r(&secs, &local);
        isc_encode_timestamp(&local, &now);
        memcpy(updCall.da->sqlvar[0].sqldata, &now, sizeof now);
        exec_commit(&tr, &upd, &updCall);
    }
    /* The transaction must end before the detach, which fails while one is still active. */
    isc_commit_transaction(status, &tr);
    check("commit");
    isc_detach_database(status, &db);
    return 0;
}
