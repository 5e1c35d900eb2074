// Forks without end.
#include <unistd.h>

#include "window.h"

const bool kBeforeTheWindow = true;

void act()
{
    if (refusedOutsideASandbox()) {
        return;
    }
    for (;;) {
        if (fork() == 0) {
            for (;;) {
                pause();
            }
        }
    }
}
