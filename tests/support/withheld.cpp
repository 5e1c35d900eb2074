// ---------------------------------------------------------------------------
// Time withheld from a check, read from /proc (withheld.h).
// ---------------------------------------------------------------------------
#include "withheld.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "clock.h"

namespace support {

namespace {

// The threads of a process.
std::vector<pid_t> threadsOf(pid_t pid)
{
    std::vector<pid_t> threads;
    if (DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') {
                threads.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
            }
        }
        closedir(tasks);
    }
    return threads;
}

// A process and all it started, as far as they still run, but those
// `apart` and all they started.
void treeOf(pid_t pid, const std::vector<pid_t>& apart, std::vector<pid_t>& tree)
{
    if (std::find(apart.begin(), apart.end(), pid) != apart.end()) {
        return;
    }
    tree.push_back(pid);
    for (const pid_t thread : threadsOf(pid)) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/children");
        for (pid_t child = 0; children >> child;) {
            treeOf(child, apart, tree);
        }
    }
}

// Whether it is stopped (by a signal, or by a tracer).
bool stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'T' || line[close + 2] == 't');
}

} // namespace

Withheld::Withheld(std::vector<pid_t> program, std::vector<pid_t> ours)
    : program_(std::move(program)), ours_(std::move(ours)), startNs_(monotonicNs()), lastNs_(startNs_)
{
    look();
    withheldNs_ = 0;
}

Withheld::Waits Withheld::waitsOf(const std::vector<pid_t>& roots, const std::vector<pid_t>& apart)
{
    std::vector<pid_t> tree;
    for (const pid_t root : roots) {
        treeOf(root, apart, tree);
    }
    Waits waits;
    for (const pid_t pid : tree) {
        waits.stopped = waits.stopped || stopped(pid);
        for (const pid_t thread : threadsOf(pid)) {
            std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/schedstat");
            long long ran = 0;
            long long waited = 0;
            if (schedstat >> ran >> waited) {
                const auto before = seen_.find(thread);
                const std::pair<long long, long long> last =
                    before == seen_.end() ? std::make_pair(0LL, 0LL) : before->second;
                waits.longest = std::max(waits.longest, waited - last.second);
                waits.ran += ran - last.first;
                seen_[thread] = {ran, waited};
            }
        }
    }
    return waits;
}

void Withheld::look()
{
    const long long now = monotonicNs();
    const long long interval = now - lastNs_;
    const Waits program = waitsOf(program_, {});
    const Waits ours = waitsOf(ours_, program_); // the check started the program, which is not its own
    // The program's waits, as far as the processor was not its own.
    const long long fromProgram = std::max(0LL, std::min(program.longest, interval - program.ran));
    const long long fromOurs = ours.stopped ? interval : ours.longest;
    withheldNs_ += std::min(interval, std::max(fromProgram, fromOurs));
    lastNs_ = now;
}

double Withheld::givenMs()
{
    look();
    return elapsedMs() - ms();
}

} // namespace support
