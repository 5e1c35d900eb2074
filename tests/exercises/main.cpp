// ---------------------------------------------------------------------------
// Runs one exercise's check against the program built from the learner's
// tree (make exercise NAME=perspective):
//   exercise_checks NAME                   exit 0 done, 1 not yet, 2 could not check
//   exercise_checks NAME --expect-not-yet  exit 0 if the check ran and said
//                                          "not yet" (make test, on the program
//                                          as it is), 1 otherwise
// A check that cannot do its job (no X server, a tool missing, a helper that
// throws) is neither "done" nor "not yet", and says so.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <string>

namespace {

// "triangle-strip" is checked by the test suites whose names start with
// "TriangleStrip".
std::string suiteOf(const std::string& name)
{
    std::string suite;
    bool upper = true;
    for (const char c : name) {
        if (c == '-') {
            upper = true;
        } else {
            suite += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
    }
    return suite;
}

// Counts the checks that could not be made: skipped, or failed by an
// exception rather than by what they saw.
class Trouble : public ::testing::EmptyTestEventListener {
public:
    int count = 0;
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        const std::string message = result.message() != nullptr ? result.message() : "";
        if (result.skipped() || (result.failed() && message.find("[not yet]") == std::string::npos)) {
            ++count;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::string name = argc >= 2 ? argv[1] : "";
    const bool expectNotYet = argc == 3 && std::string(argv[2]) == "--expect-not-yet";
    const std::string names = EXERCISES;
    const bool known = !name.empty() && (" " + names + " ").find(" " + name + " ") != std::string::npos;
    if (!known || argc > 3 || (argc == 3 && !expectNotYet)) {
        std::cerr << "usage: exercise_checks NAME [--expect-not-yet]; NAME is one of: " << names << "\n";
        return 2;
    }
    ::testing::GTEST_FLAG(filter) = suiteOf(name) + "*.*";
    auto* trouble = new Trouble;
    ::testing::UnitTest::GetInstance()->listeners().Append(trouble);
    const bool passed = RUN_ALL_TESTS() == 0;
    const int ran = ::testing::UnitTest::GetInstance()->test_to_run_count();

    std::cout << "\nexercise " << name << ": ";
    int status = 0;
    if (trouble->count > 0 || ran == 0) {
        std::cout << "could not check (" << (ran == 0 ? "no check ran" : "see the messages above") << ")\n";
        status = 2;
    } else if (passed) {
        std::cout << "done: the program does what the exercise asks.\n";
    } else {
        std::cout << "not yet: see what each check looked for and saw, above.\n";
        status = 1;
    }
    if (expectNotYet) {
        return status == 1 ? 0 : 1;
    }
    return status;
}
