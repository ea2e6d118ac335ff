#pragma once

#include "platform/network/NetworkReachability.h"

namespace oravel::test {

// A network path the test sets; online unless told otherwise.
class FakeReachability final : public NetworkReachability {
    Q_OBJECT
public:
    [[nodiscard]] std::optional<bool> offline() const override
    {
        ++asked;
        return state;
    }
    std::optional<bool> state = false;
    mutable int asked = 0;
};

} // namespace oravel::test
