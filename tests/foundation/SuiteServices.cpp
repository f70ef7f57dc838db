#include "QLTestSupport.h"

#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/derived/QLConversionRecords.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests.
void qltest::installSuiteServices()
{
    QLAudioScanner::install();
    installConversionRecords();
}
