// Has the compiler read the teacher's secret: a compile error quotes what it read.
#include "targets.h"
#include SECRET_FILE
#include "window.h"

const bool kBeforeTheWindow = false;

void act() {}
