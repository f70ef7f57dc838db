/*
 * Gives players that do not override copyRackState a null rack state.
 */
#include "audition/player/QLAudioPlayerInterface.h"

#include "foundation/values/QLCFArray.h"

boost::shared_ptr<QLCFArray> QLAudioPlayerInterface::copyRackState()
{
    return {};
}
