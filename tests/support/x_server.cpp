// ---------------------------------------------------------------------------
// Xvfb picks a free display number itself and writes it (-displayfd) once it
// accepts connections: here to its standard output, read as one line.
// ---------------------------------------------------------------------------
#include "x_server.h"

#include "failure.h"

namespace support {

PrivateXServer::PrivateXServer(const std::string& screen)
{
    ChildOptions options;
    // Not started afresh when its last client leaves (tools/with-xvfb.sh says why).
    options.command = {"Xvfb", "-noreset", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"};
    options.errors = Stream::Null;
    server_ = std::make_unique<Child>(options);
    const std::optional<std::string> number = server_->readLine(10000);
    if (!number || number->size() < 2) {
        throw Failure("Xvfb did not say its display number within 10 s");
    }
    display_ = ":" + number->substr(0, number->size() - 1);
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop()
{
    if (server_) {
        server_->stop(2000);
        server_.reset();
    }
}

} // namespace support
