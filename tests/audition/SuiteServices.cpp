#include "QLTestSupport.h"

#include "sampler/audition/QLSamplerAuditionSide.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/SplitSourceResampled.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests.
void qltest::installSuiteServices()
{
    installReadChainStages();
    QLAutoLookup::install();
    QLSamplerAuditionSide::install();
}
