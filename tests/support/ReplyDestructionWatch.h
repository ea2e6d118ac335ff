#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <gtest/gtest.h>

namespace oravel::test {

// Watches the main thread's network replies for the moment each is destroyed. One
// destroyed while an event of its own is handled (a queued call such as abort(), the
// data its HTTP thread hands over, one of its timers) is destroyed inside Qt's code,
// which goes on using it; Qt is not built with the sanitizer, so a test sees it here.
class ReplyDestructionWatch : public QObject {
public:
    ReplyDestructionWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~ReplyDestructionWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    [[nodiscard]] int watched() const { return m_watched; }
    [[nodiscard]] int destroyed() const { return m_destroyed; }
    [[nodiscard]] int destroyedInsideTheirOwnEvents() const { return m_inside; }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // A deferred deletion is the way out, not a use.
        m_handling = event->type() == QEvent::DeferredDelete ? nullptr : replyOf(receiver);
        if (m_handling && !m_seen.contains(m_handling)) {
            QNetworkReply *reply = m_handling;
            m_seen.insert(reply);
            ++m_watched;
            connect(reply, &QObject::destroyed, this, [this, reply] {
                ++m_destroyed;
                if (m_handling == reply)
                    ++m_inside;
                m_seen.remove(reply);
            });
        }
        return false;
    }

private:
    static QNetworkReply *replyOf(QObject *object)
    {
        for (; object; object = object->parent()) {
            if (auto *reply = qobject_cast<QNetworkReply *>(object))
                return reply;
        }
        return nullptr;
    }

    QNetworkReply *m_handling = nullptr;
    QSet<QNetworkReply *> m_seen;
    int m_watched = 0;
    int m_destroyed = 0;
    int m_inside = 0;
};

// Once what was deferred is deleted: at least one reply was seen, and each went from
// the event loop, never from inside Qt's handling of it.
inline void expectRepliesEndedFromTheEventLoop(const ReplyDestructionWatch &watch)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(watch.watched(), 1);
    EXPECT_EQ(watch.destroyed(), watch.watched());
    EXPECT_EQ(watch.destroyedInsideTheirOwnEvents(), 0);
}

} // namespace oravel::test
