// What reaches velmora-cli's main() as an exception: one line on standard error and exit 1.
#include "failure_guard.h"
#include "failures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

struct GuardCase {
    const char *name;
    // A lambda that only throws needs its "-> int" in the table: its deduced void return would not
    // convert to this type.
    std::function<int()> body;
    int status;
    std::string written;
};

void PrintTo(const GuardCase &c, std::ostream *out)
{
    *out << c.name;
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

std::string contents(std::FILE *file)
{
    // Goes back from where the guard stopped writing; a stream also needs a repositioning or a
    // flush between writing and reading.
    std::rewind(file);
    std::string text;
    // An int, not a char, keeps EOF distinct from a byte of 0xFF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

class FailureGuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(FailureGuardTest, WritesOneLineAndExitStatus)
{
    const GuardCase &c = GetParam();
    std::unique_ptr<std::FILE, FileCloser> errors(std::tmpfile());
    ASSERT_TRUE(errors);
    EXPECT_EQ(velmora::RunGuarded(c.body, errors.get()), c.status);
    EXPECT_EQ(contents(errors.get()), c.written);
}

// bad_array_new_length derives from bad_alloc, and both give the same text. A returned status
// passes through unchanged with nothing written, as 2 does. The last lambda makes each name part
// of the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureGuardTest,
    testing::Values(
        GuardCase{"success", [] { return 0; }, 0, ""},
        GuardCase{"usage", [] { return 2; }, 2, ""},
        GuardCase{"out_of_memory", []() -> int { throw std::bad_alloc(); }, 1, "velmora-cli: Out of memory\n"},
        GuardCase{"array_too_long", []() -> int { throw std::bad_array_new_length(); }, 1,
                  "velmora-cli: Out of memory\n"},
        GuardCase{"standard_exception", []() -> int { throw std::runtime_error("disk gone"); }, 1,
                  "velmora-cli: disk gone\n"},
        GuardCase{"own_failure", []() -> int { throw velmora::EOverflow(); }, 1,
                  "velmora-cli: Floating point overflow\n"}),
    [](const testing::TestParamInfo<GuardCase> &row) { return std::string(row.param.name); });

} // namespace
