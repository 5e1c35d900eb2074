// ---------------------------------------------------------------------------
// The namespaces the sandbox needs besides bubblewrap's own: an IPC
// namespace for each student's checks, and, as root, a mount namespace in
// which its users reach what they are given.
// ---------------------------------------------------------------------------
#pragma once

#include <string>
#include <vector>

namespace sandbox {

// Runs COMMAND in an IPC namespace of its own, which the sandbox asks for;
// a user who is not root makes it in a user namespace, as the same user.
// Returns only if it cannot, with the status the sandbox gives then (126),
// having said why on standard error.
int runInIpcNamespace(const std::vector<std::string>& command);

// As root, the sandbox runs as a user of its own, who must reach every path
// it is given; but a folder on the way may be closed to that user, as a
// home folder is (0700, Debian's default) and /root is. In a mount
// namespace of this process's own, each such folder is covered by an empty
// tmpfs that holds the given paths alone, at their own places, bound from
// the real ones: the user reaches them and nothing else there. The
// machine's own mounts are not touched (the namespace's mounts propagate
// nowhere), and the namespace ends with this process and what it starts.
// False, saying why, if it cannot be done.
bool openTheWay(const std::vector<std::string>& given, std::string& why);

} // namespace sandbox
