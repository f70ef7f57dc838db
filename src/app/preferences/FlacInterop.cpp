/*
 * Holds the flag's single definition, readable even during other statics' construction.
 */
#include "app/preferences/FlacInterop.h"

std::atomic<bool> flacInterop { false };
