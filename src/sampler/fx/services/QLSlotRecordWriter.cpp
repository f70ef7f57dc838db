/*
 * Holds one shared factory, created on first use and replaceable by reference.
 */
#include "sampler/fx/services/QLSlotRecordWriter.h"

QLSlotRecordWriter::Factory& QLSlotRecordWriter::factory()
{
    static Factory installed;
    return installed;
}
