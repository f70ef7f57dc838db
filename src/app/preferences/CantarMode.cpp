/*
 * Defines the one shared flag, constant-initialised before any dynamic initialiser runs.
 */
#include "app/preferences/CantarMode.h"

std::atomic<bool> cantarMode { false };
