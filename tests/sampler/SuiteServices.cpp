#include "QLTestSupport.h"

#include "audition/io/QLSlotRecordOutput.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/derived/SplitSourceResampled.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests: the
// offline render writes through the conversion engine.
void qltest::installSuiteServices()
{
    installReadChainStages();
    QLAudioScanner::install();
    QLMetadataChunkReaders::install();
    QLSlotRecordOutput::install();
}
