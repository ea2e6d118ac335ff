/*
 * Runs a table of command lines through LaunchRequest::parse with /home/me as the working folder
 * and compares the URIs and the read-selection flag of each result. Paths are resolved against
 * that folder and percent-encoded, while arguments that already are URLs pass through unchanged.
 */
#include "app/LaunchRequest.h"

#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

TEST(LaunchRequest, PathsBecomeFileURIsAndURLsStayAsWritten)
{
    const struct {
        const char *name;
        QStringList arguments;
        LaunchRequest expected;
    } cases[] = {
        { "nothing", {}, {} },
        { "a relative path", { u"notes.txt"_s }, { { u"file:///home/me/notes.txt"_s }, false } },
        { "an absolute path with a space", { u"/tmp/Weekend plans.pdf"_s },
            { { u"file:///tmp/Weekend%20plans.pdf"_s }, false } },
        { "a parent folder", { u"../a.md"_s }, { { u"file:///home/a.md"_s }, false } },
        { "a file URI", { u"file:///tmp/a.txt"_s }, { { u"file:///tmp/a.txt"_s }, false } },
        { "own URLs as written", { u"oravel://play?inbox=A"_s, u"ORAVEL://finder?path=/x"_s },
            { { u"oravel://play?inbox=A"_s, u"ORAVEL://finder?path=/x"_s }, false } },
        { "read selection", { u"--read-selection"_s }, { {}, true } },
        { "read selection with a file", { u"--read-selection"_s, u"a.txt"_s },
            { { u"file:///home/me/a.txt"_s }, true } },
        { "unknown options are skipped", { u"--verbose"_s, u"a.txt"_s },
            { { u"file:///home/me/a.txt"_s }, false } },
    };
    for (const auto &c : cases) {
        // Names the failing row, as the rows share the same two expectations.
        SCOPED_TRACE(c.name);
        const LaunchRequest request = LaunchRequest::parse(c.arguments, u"/home/me"_s);
        EXPECT_EQ(request.uris, c.expected.uris) << request.uris.join(u' ').toStdString();
        EXPECT_EQ(request.readSelection, c.expected.readSelection);
    }
}

} // namespace
} // namespace oravel::test
