// The Firebird client library, loaded at run time so that the program starts,
// reads its settings and checks its import file without it.
#pragma once

#include <ibase.h>

namespace velkaro {

struct FbClient {
    decltype(&isc_attach_database) attach_database;
    decltype(&isc_detach_database) detach_database;
    decltype(&isc_database_info) database_info;
    decltype(&isc_start_transaction) start_transaction;
    decltype(&isc_commit_retaining) commit_retaining;
    decltype(&isc_commit_transaction) commit_transaction;
    decltype(&isc_rollback_transaction) rollback_transaction;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&isc_dsql_prepare) dsql_prepare;
    decltype(&isc_dsql_describe) dsql_describe;
    decltype(&isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&isc_dsql_sql_info) dsql_sql_info;
    decltype(&isc_dsql_execute) dsql_execute;
    decltype(&isc_dsql_execute2) dsql_execute2;
    decltype(&isc_dsql_free_statement) dsql_free_statement;
    decltype(&fb_interpret) interpret;
    decltype(&isc_sqlcode) sqlcode;
};

// Loads libfbclient.so.2, else libfbclient.so, once per process. Throws
// DatabaseError "Unable to load client library: ..." when neither loads.
const FbClient& LoadFbClient();

}  // namespace velkaro
