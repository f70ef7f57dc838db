#pragma once
// The SDK's second header name; fst keeps everything in one header, which aeffect.h includes.
#include "aeffect.h"
#include <pluginterfaces/fst/aeffectx.h>
