#pragma once

#include "AppStateFixture.h"
#include "app/AppDelegate.h"

namespace oravel::test {

// The delegate over the central state on fakes.
class AppDelegateFixture : public AppStateFixture {
protected:
    void SetUp() override { remake(); }
    void TearDown() override { delegate.reset(); }

    // A fresh central state and delegate.
    void remake()
    {
        delegate.reset();
        makeState();
        delegate = std::make_unique<AppDelegate>(*state);
    }

    std::unique_ptr<AppDelegate> delegate;
};

} // namespace oravel::test
