// ---------------------------------------------------------------------------
// The command that runs words in the sandbox (sandbox.cpp) as its callers
// need it: in an IPC namespace of its own, which the sandbox asks for and
// makes itself (sandbox --ipc-namespace; a user who is not root, in a user
// namespace of their own, as the same user).
// ---------------------------------------------------------------------------
#pragma once

#include <string>
#include <vector>

namespace sandbox {

inline std::vector<std::string> sandboxed(const std::string& sandbox, const std::vector<std::string>& words)
{
    std::vector<std::string> command = {sandbox, "--ipc-namespace", "--", sandbox};
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

} // namespace sandbox
