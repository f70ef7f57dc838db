/*
 * Holds one empty test, which passes whenever the program links.
 */
#include "QLTestSupport.h"
TEST (ControllerBuild, Links) {}
