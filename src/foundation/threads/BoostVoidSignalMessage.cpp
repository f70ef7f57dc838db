/*
 * Holds the callable as a slot of its own signal, fired on delivery.
 */
#include "foundation/threads/BoostVoidSignalMessage.h"

BoostVoidSignalMessage::BoostVoidSignalMessage (Signal::slot_type slot)
    : connection (signal.connect (slot))
{
}

void BoostVoidSignalMessage::messageCallback()
{
    signal();
}
