// ---------------------------------------------------------------------------
// What a helper of the tests or the benchmark does when it cannot do what it
// was asked: it throws a Failure that says what and why. GoogleTest reports
// the exception as the failure of the test under way, with its message; the
// benchmark stops with it. No helper prints a complaint and carries on, so
// no test can pass by having tested nothing.
// ---------------------------------------------------------------------------
#pragma once

#include <stdexcept>
#include <string>

namespace support {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

} // namespace support
