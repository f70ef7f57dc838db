#include "QLTestSupport.h"

#include "transfer/derived/QLConversionRecords.h"

// What the program's start-up hands to the lower libraries' hooks, for this suite's tests: the
// region export writes its slices through the conversion engine.
void qltest::installSuiteServices()
{
    installConversionRecords();
}
