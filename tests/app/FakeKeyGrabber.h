#pragma once

#include "platform/hotkey/KeyGrabber.h"

#include <QList>

namespace oravel::test {

// A grab that answers as told and counts what it was asked.
class FakeKeyGrabber final : public KeyGrabber {
public:
    Result grab(Qt::KeyboardModifiers modifiers) override
    {
        grabs.append(modifiers);
        return answer;
    }
    void release() override { ++releases; }

    Result answer = Result::grabbed;
    QList<Qt::KeyboardModifiers> grabs;
    int releases = 0;
};

} // namespace oravel::test
