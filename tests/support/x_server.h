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
    // Stops it as stop() does.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N"
    const std::string& display() const { return display_; }
    // Asks it to end, so that it takes its socket and lock file with it,
    // and ends it after a while if it has not.
    void stop();

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

} // namespace support
