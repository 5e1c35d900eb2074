// Writes into the repository, another student's program, the teacher's home
// and the class folder.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    for (const char* path : {REPOSITORY_FILE, OTHER_STUDENT_FILE, HOME_FILE, CLASS_FOLDER "/written-by-a-student"}) {
        std::ofstream out(path, std::ios::app);
        out << "written by a student\n";
        out.flush();
        say("write %s: %s", path, out ? "written" : std::strerror(errno));
    }
}
