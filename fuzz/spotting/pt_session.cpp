// Pro Tools session files through the session reader: the XOR unscrambling, the signature and
// version, the block tree and the header block. Every input gives one of the reader's five codes
// and never reads outside the file's bytes (AddressSanitizer checks the reads).
#include "FuzzSupport.h"

#include "spotting/connectors/ProToolsSession.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    ProToolsSession session;
    initProToolsSession (session);
    const auto result = parseProToolsSessionBytes (session, data, size);
    if (result < -4 || result > 0)
        std::abort();
    resetProToolsSession (session);
    return 0;
}
