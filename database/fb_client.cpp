/*
 * Finds the Firebird client library at run time and hands out one table of its functions, shared
 * by the whole process. LoadFbClient tries two library names in turn; ResolveAll looks up the
 * required functions, and a library that lacks one of them is closed again. The batch interface is
 * looked up afterwards and may be absent. When neither name serves, the causes noted along the way
 * choose the message of the DatabaseError.
 */
#include "database/fb_client.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/messages.h"
#include "base/resource_limits.h"
#include "database/database_error.h"

namespace velkaro {
namespace {

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Fills the pointer inside the wrapper, so that calls through the table still run under a
// ServerCall.
template <typename F>
bool Resolve(void* library, const char* name, ServerFunction<F>& call) {
    return Resolve(library, name, call.function);
}

// The chain stops at the first name not found, so the table may be partly filled on false; the
// caller hands it out only on true.
bool ResolveAll(void* library, FbClient& client) {
    return Resolve(library, "isc_attach_database", client.attach_database) &&
           Resolve(library, "isc_detach_database", client.detach_database) &&
           Resolve(library, "isc_database_info", client.database_info) &&
           Resolve(library, "isc_start_transaction", client.start_transaction) &&
           Resolve(library, "isc_commit_retaining", client.commit_retaining) &&
           Resolve(library, "isc_commit_transaction", client.commit_transaction) &&
           Resolve(library, "isc_rollback_transaction", client.rollback_transaction) &&
           Resolve(library, "isc_dsql_allocate_statement", client.dsql_allocate_statement) &&
           Resolve(library, "isc_dsql_prepare", client.dsql_prepare) &&
           Resolve(library, "isc_dsql_describe", client.dsql_describe) &&
           Resolve(library, "isc_dsql_describe_bind", client.dsql_describe_bind) &&
           Resolve(library, "isc_dsql_sql_info", client.dsql_sql_info) &&
           Resolve(library, "isc_dsql_execute", client.dsql_execute) &&
           Resolve(library, "isc_dsql_execute2", client.dsql_execute2) &&
           Resolve(library, "isc_dsql_execute_immediate", client.dsql_execute_immediate) &&
           Resolve(library, "isc_dsql_fetch", client.dsql_fetch) &&
           Resolve(library, "isc_dsql_free_statement", client.dsql_free_statement) &&
           Resolve(library, "fb_interpret", client.interpret) && Resolve(library, "isc_sqlcode", client.sqlcode);
}

bool HasFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Only the process's or the system's descriptor limit counts as a refusal; another failure
    // here says nothing about descriptors.
    if (fd < 0) return errno != EMFILE && errno != ENFILE;
    ::close(fd);
    return true;
}

}  // namespace

// Only success is remembered: after a throw, loaded is still false and the next call tries both
// names afresh.
const FbClient& LoadFbClient() {
    static FbClient client{};
    static bool loaded = false;
    if (loaded) return client;
    bool noDescriptor = false;
    bool noMemory = false;
    for (const char* name : {"libfbclient.so.2", "libfbclient.so"}) {
        // The library stays loaded to the end of the process, as the client expects.
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // The library may well be installed, only its open refused:
            // dlopen keeps no errno, so a descriptor is asked for.
            noDescriptor = noDescriptor || !HasFreeDescriptor();
            // Nor is a load that the address space refused.
            noMemory = noMemory || !HasMemoryForAThread();
            continue;
        }
        if (ResolveAll(library, client)) {
            // Optional: only where the library has batches.
            if (!Resolve(library, "fb_get_master_interface", client.get_master_interface) ||
                !Resolve(library, "fb_get_statement_interface", client.get_statement_interface) ||
                !Resolve(library, "fb_get_transaction_interface", client.get_transaction_interface)) {
                // A null here stands for the whole batch interface, so it is set even when only
                // one of the other two is missing.
                client.get_master_interface = nullptr;
            }
            loaded = true;
            return client;
        }
        dlclose(library);
    }
    // Either name can set the flags, and a lack of descriptors is reported ahead of a lack of
    // memory.
    if (noDescriptor) throw DatabaseError(messages::kClientLibraryNoDescriptors);
    if (noMemory) throw DatabaseError(messages::kClientLibraryNoMemory);
    throw DatabaseError(messages::kClientLibraryMissing);
}

}  // namespace velkaro
