/*
 * Keeps one shared factory, built empty on the first call.
 */
#include "sampler/fx/chain/QLSlotRecordWriter.h"

QLSlotRecordWriter::Factory& QLSlotRecordWriter::factory()
{
    static Factory installed;
    return installed;
}
