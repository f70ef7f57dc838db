// The UCS metadata service's lookup answers (BSON over HTTP) as the lookup job turns them into
// a record for the user's library.
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "tags/ucs/QLUCSJobs.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    if (auto answer = QLUCSLookupJob::decodeAnswer (data, size))
        for (const auto& key : answer->getAllKeys())
            if (QLUCSLookupJob::isUntrustedField (key))
                std::abort();   // an untrusted field reached the record

    return 0;
}
