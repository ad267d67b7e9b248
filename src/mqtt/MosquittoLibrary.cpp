#include "mqtt/MosquittoLibrary.h"

#include <mosquitto.h>

namespace splitac::mqtt {

namespace {

// The library's state is the process's; this guard pairs its init with one cleanup at exit.
struct LibraryGuard {
    LibraryGuard() { mosquitto_lib_init(); }
    ~LibraryGuard() { mosquitto_lib_cleanup(); }
    LibraryGuard(const LibraryGuard &) = delete;
    LibraryGuard &operator=(const LibraryGuard &) = delete;
};

} // namespace

void MosquittoLibrary::ensureInitialised() {
    static const LibraryGuard guard;
}

} // namespace splitac::mqtt
