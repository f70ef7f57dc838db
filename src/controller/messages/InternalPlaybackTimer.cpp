/*
 * Passes each timer tick to the controller, on the message thread.
 */
#include "controller/messages/InternalPlaybackTimer.h"

#include "controller/QLAppController.h"

void InternalPlaybackTimer::timerCallback()
{
    owner.playbackTick();
}
