// The keyed unarchiver on arbitrary JSON: a Device list decoded from any document either fails
// with an error of the unarchiver's domain or gives records that survive a second trip through
// KeyedArchiver and KeyedUnarchiver unchanged. Documents nested deeper than the user-defaults
// loader accepts are skipped, as that loader never hands them over.
#include "FuzzSupport.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "registry/Device.h"

using splitac::platform::Error;
using splitac::platform::KeyedArchiver;
using splitac::platform::KeyedUnarchiver;
using splitac::registry::Device;

namespace {

bool nestsDeeperThan(const uint8_t *data, size_t size, int maxDepth) {
    int depth = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '[' || data[i] == '{')
            depth++;
        if (depth > maxDepth)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Counting every bracket (even those in strings) is stricter than the loader: fine here.
    if (nestsDeeperThan(data, size, 64))
        return 0;
    const nlohmann::json document =
        nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return 0;

    Error error;
    const auto devices = KeyedUnarchiver::unarchiveObjectWithData<Device>(document, &error);
    if (!devices) {
        FUZZ_CHECK(!error.isNull() && error.domain() == KeyedUnarchiver::ErrorDomain);
        return 0;
    }
    FUZZ_CHECK(error.isNull());

    const nlohmann::json archived = KeyedArchiver::archivedDataWithRootObject(*devices);
    // Through text as well, as the list is stored.
    const nlohmann::json reread = nlohmann::json::parse(archived.dump(), nullptr, false);
    FUZZ_CHECK(!reread.is_discarded());
    Error secondError;
    const auto again = KeyedUnarchiver::unarchiveObjectWithData<Device>(reread, &secondError);
    FUZZ_CHECK(again && secondError.isNull());
    FUZZ_CHECK(again->size() == devices->size());
    for (qsizetype i = 0; i < devices->size(); ++i)
        FUZZ_CHECK(*again->at(i) == *devices->at(i));
    return 0;
}
