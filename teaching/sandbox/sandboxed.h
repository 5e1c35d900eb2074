// ---------------------------------------------------------------------------
// The command that runs words in the sandbox (sandbox.cpp) as its callers
// need it: in an IPC namespace of its own, which the sandbox asks for; made
// in a user namespace, as the same user, by a user who is not root.
// ---------------------------------------------------------------------------
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace sandbox {

inline std::vector<std::string> sandboxed(const std::string& sandbox, const std::vector<std::string>& words)
{
    std::vector<std::string> command = {"unshare", "--ipc"};
    if (geteuid() != 0) {
        command.insert(command.end(), {"--user", "--map-current-user"});
    }
    command.insert(command.end(), {"--", sandbox});
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

} // namespace sandbox
