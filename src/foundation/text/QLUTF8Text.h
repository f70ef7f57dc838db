#pragma once

// The strict UTF-8 reading lives in the platform layer, so that the layers below the foundation
// (the spelling kit's lexicon files) read outside bytes the same way; the foundation's readers
// keep including it by this name.
#include "platform/text/QLUTF8Text.h"
