// The Firebird client library, loaded at run time so that the program starts,
// reads its settings and checks its import file without it.
#pragma once

#include <ibase.h>

#include "database/call_timeout.h"

namespace velkaro {

// A function of the library that talks to the server: each call is a
// ServerCall, so the call timeout bounds it wherever it is made.
template <typename F>
struct ServerFunction;

template <typename R, typename... A>
struct ServerFunction<R (*)(A...)> {
    R (*function)(A...) = nullptr;
    R operator()(A... args) const {
        const ServerCall call;
        return function(args...);
    }
};

// isc_start_transaction takes its databases as C varargs.
template <typename R, typename... A>
struct ServerFunction<R (*)(A..., ...)> {
    R (*function)(A..., ...) = nullptr;
    template <typename... V>
    R operator()(A... args, V... more) const {
        const ServerCall call;
        return function(args..., more...);
    }
};

struct FbClient {
    ServerFunction<decltype(&isc_attach_database)> attach_database;
    ServerFunction<decltype(&isc_detach_database)> detach_database;
    ServerFunction<decltype(&isc_database_info)> database_info;
    ServerFunction<decltype(&isc_start_transaction)> start_transaction;
    ServerFunction<decltype(&isc_commit_retaining)> commit_retaining;
    ServerFunction<decltype(&isc_commit_transaction)> commit_transaction;
    ServerFunction<decltype(&isc_rollback_transaction)> rollback_transaction;
    ServerFunction<decltype(&isc_dsql_allocate_statement)> dsql_allocate_statement;
    ServerFunction<decltype(&isc_dsql_prepare)> dsql_prepare;
    ServerFunction<decltype(&isc_dsql_describe)> dsql_describe;
    ServerFunction<decltype(&isc_dsql_describe_bind)> dsql_describe_bind;
    ServerFunction<decltype(&isc_dsql_sql_info)> dsql_sql_info;
    ServerFunction<decltype(&isc_dsql_execute)> dsql_execute;
    ServerFunction<decltype(&isc_dsql_execute2)> dsql_execute2;
    ServerFunction<decltype(&isc_dsql_execute_immediate)> dsql_execute_immediate;
    ServerFunction<decltype(&isc_dsql_fetch)> dsql_fetch;
    ServerFunction<decltype(&isc_dsql_free_statement)> dsql_free_statement;
    // Local: texts and codes out of a status vector.
    decltype(&fb_interpret) interpret;
    decltype(&isc_sqlcode) sqlcode;
    // The object interface of the batches; null in a client before Firebird 4.
    void* (*get_master_interface)() = nullptr;
    ISC_STATUS (*get_statement_interface)(ISC_STATUS*, void*, isc_stmt_handle*) = nullptr;
    ISC_STATUS (*get_transaction_interface)(ISC_STATUS*, void*, isc_tr_handle*) = nullptr;
};

// Loads libfbclient.so.2, else libfbclient.so, once per process. Throws
// DatabaseError "Unable to load client library: ..." when neither loads.
const FbClient& LoadFbClient();

}  // namespace velkaro
