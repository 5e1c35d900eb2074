// ---------------------------------------------------------------------------
// An X server of one's own: a virtual Xvfb on a free display number, for a
// test that takes its server away or a desktop that needs a screen.
// ---------------------------------------------------------------------------
#pragma once

#include <memory>
#include <string>

#include "child.h"

namespace support {

class PrivateXServer {
public:
    // Starts Xvfb and waits until it takes connections; throws a
    // support::Failure if it does not.
    explicit PrivateXServer(const std::string& screen = "640x480x24");
    // ":N"
    const std::string& display() const { return display_; }
    void stop();

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

} // namespace support
