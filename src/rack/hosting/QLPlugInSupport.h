#pragma once

// The conversion engine's name for the rack's chain (callers outside the rack still spell it so).
#include "rack/hosting/VSTPlugInSupport.h"

using QLPlugInSupport = VSTPlugInSupport;
