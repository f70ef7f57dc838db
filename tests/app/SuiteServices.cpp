#include "QLTestSupport.h"

#include "rack/window/QLVSTRackHost.h"
#include "sampler/audition/QLSamplerAuditionSide.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/relink/QLFileLinker.h"
#include "transfer/derived/SplitSourceResampled.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests.
void qltest::installSuiteServices()
{
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    QLVSTRackHost::install();
    QLSamplerAuditionSide::install();
    // The controller's tests meet stored paths found nowhere and answer no relink prompt.
    QLFileLinker::setPromptsAllowed (false);
}
