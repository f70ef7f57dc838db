/*
 * Defines one atomic flag for the whole process, initially off.
 */
#include "app/services/CantarMode.h"

std::atomic<bool> cantarMode { false };
