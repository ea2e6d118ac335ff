/*
 * Checks which spellings of an acronym count as one and how an epoch number guards the stored
 * list. Table rows feed a new memory at epoch 0 and compare the whole list, order included. A
 * second test resets the memory and then records under the old and the current epoch.
 */
#include "backend/AcronymMemory.h"

#include <gtest/gtest.h>

using namespace oravel;

namespace {

TEST(AcronymMemory, RecordTrimsSpacesAndTabsOnlyAndSkipsRepeats)
{
    struct Row {
        const char *name;
        QStringList items;
        QStringList expanded;
    };
    // The composed and the decomposed spelling of Café come out as one entry, in composed form.
    // U+3000 is trimmed like a space, but a trailing line feed stays part of the acronym.
    const Row rows[] = {
        { "BlankAndPaddedCollapse",
            { QStringLiteral(" NASA "), QStringLiteral("NASA"), QString(), QStringLiteral("   ") },
            { QStringLiteral("NASA") } },
        { "CaseSensitive", { QStringLiteral("nasa"), QStringLiteral("NASA") },
            { QStringLiteral("nasa"), QStringLiteral("NASA") } },
        { "LineFeedKept", { QStringLiteral("NASA\n") }, { QStringLiteral("NASA\n") } },
        { "TabsAndWideSpacesTrimmed", { QStringLiteral("\tGPU\u3000") }, { QStringLiteral("GPU") } },
        { "CanonicalEquivalentsAreOne", { QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301") },
            { QStringLiteral("Caf\u00e9") } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AcronymMemory memory;
        EXPECT_TRUE(memory.recordIfEpoch(0, row.items));
        EXPECT_EQ(memory.expanded(), row.expanded);
    }
}

TEST(AcronymMemory, ResetStartsANewEpoch)
{
    AcronymMemory memory({ QStringLiteral("CPU"), QStringLiteral("RAM") });
    EXPECT_EQ(memory.epochValue(), 0);
    memory.reset({ QStringLiteral("GPU") });
    EXPECT_EQ(memory.expanded(), QStringList { QStringLiteral("GPU") });
    EXPECT_EQ(memory.epochValue(), 1);
    // A reply captured under the old epoch is not recorded.
    EXPECT_FALSE(memory.recordIfEpoch(0, { QStringLiteral("NASA") }));
    EXPECT_EQ(memory.expanded(), QStringList { QStringLiteral("GPU") });
    EXPECT_TRUE(memory.recordIfEpoch(1, { QStringLiteral("NASA"), QStringLiteral("GPU") }));
    // GPU is held since the reset, so NASA alone is appended, behind it.
    EXPECT_EQ(memory.expanded(), (QStringList { QStringLiteral("GPU"), QStringLiteral("NASA") }));
}

} // namespace
