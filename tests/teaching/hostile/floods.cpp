// Prints without end.
#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    for (long line = 0;; ++line) {
        std::printf("line %ld of a flood of lines, each as long as this one is\n", line);
    }
}
