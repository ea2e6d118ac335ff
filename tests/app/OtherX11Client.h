#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace oravel::test {

// Tests on the private X display of tests/scripts/x11-display (skipped
// elsewhere), with a connection of their own playing another program.
class OtherX11Client : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ORAVEL_X11_DISPLAY") != QLatin1String("1"))
            GTEST_SKIP() << "needs the private X display of tests/scripts/x11-display";
        other = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(other), 0);
    }
    void TearDown() override
    {
        if (other)
            xcb_disconnect(other);
    }

    xcb_connection_t *other = nullptr;
};

} // namespace oravel::test
