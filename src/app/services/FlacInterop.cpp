/*
 * Defines a single atomic switch that starts as false.
 */
#include "app/services/FlacInterop.h"

std::atomic<bool> flacInterop { false };
