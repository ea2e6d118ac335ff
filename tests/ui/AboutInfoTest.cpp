/*
 * Checks how the version line is put together, from given values and from the build's own.
 */
#include "ui/AboutInfo.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

TEST(AboutInfo, VersionLineTakesOnlyTextValues)
{
    EXPECT_EQ(AboutInfo::versionText(u"1.4"_s, u"27"_s), u"Version 1.4 (27)"_s);
    EXPECT_EQ(AboutInfo::versionText(u"1.4"_s, QVariant()), u"Version 1.4 ()"_s);
    EXPECT_EQ(AboutInfo::versionText(QVariant(), QVariant()), u"Version  ()"_s);
    // A number is dropped just like a missing value, which leaves the two spaces around the empty
    // version.
    EXPECT_EQ(AboutInfo::versionText(14, u"27"_s), u"Version  (27)"_s);
}

TEST(AboutInfo, VersionLineCarriesTheStampedVersionAndBuild)
{
    const QString line = AboutInfo().versionText();
    EXPECT_TRUE(QRegularExpression(u"^Version \\d+\\.\\d+\\.\\d+ \\(\\d+\\)$"_s).match(line).hasMatch())
        << line.toStdString();
}
