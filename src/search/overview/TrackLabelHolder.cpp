/*
 * Sets up a container whose gaps let clicks fall through.
 */
#include "search/overview/TrackLabelHolder.h"

TrackLabelHolder::TrackLabelHolder()
{
    setName ("pickerHolder");
    setInterceptsMouseClicks (false, true);
}

TrackLabelHolder::~TrackLabelHolder() = default;
