#include "FakeTranscriptPlayback.h"
#include "support/QmlViews.h"
#include "ui/TranscriptController.h"

#include <QCoreApplication>
#include <QtQuickTest/quicktest.h>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

// A long reading of blocks of different heights: headings, list items,
// one-line sentences and paragraphs that wrap over several lines.
ListeningSession longReading()
{
    ListeningSession session;
    session.id = u"R1"_s;
    for (qint64 i = 0; i < 300; ++i) {
        Sentence s;
        s.id = i;
        s.paragraphIndex = i / 4;
        s.isParagraphStart = i % 4 == 0;
        if (i % 7 == 0)
            s.text = u"# Part %1"_s.arg(i);
        else if (i % 5 == 0)
            s.text = u"- Item %1 of the list."_s.arg(i);
        else if (i % 3 == 0)
            s.text = u"Sentence %1 runs on for a while, "_s.arg(i).repeated(8);
        else
            s.text = u"Sentence %1."_s.arg(i);
        session.sentences.append(s);
    }
    return session;
}

class TranscriptScroll : public test::QmlViews {
protected:
    void SetUp() override
    {
        player.loaded = u"R1"_s;
        player.playing = true;
        controller.setSession(longReading());
        view = make("MarkdownTranscriptView { controller: transcript }",
            { { u"controller"_s, QVariant::fromValue(&controller) } });
        ASSERT_TRUE(view);
        show(*view, { 800, 500 });
        list = child(view.get(), "transcript");
        ASSERT_TRUE(list);
    }

    // How far the centre of the block holding the sentence sits from the
    // view's centre; none while the block is not built.
    std::optional<double> offCentre(qint64 sentence)
    {
        const auto row = controller.model()->rowOfSentence(sentence);
        const QByteArray name = "block-" + QByteArray::number(controller.model()->blocks().at(*row).id);
        QQuickItem *block = child(list, name.constData());
        if (!block)
            return std::nullopt;
        return block->mapToItem(list, QPointF(0, block->height() / 2)).y() - list->height() / 2;
    }

    // Waits for the scroll animation to end.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->property("scrolling").toBool(); }, 2000));
    }

    // Waits until nothing moves the view any more: no scroll runs and no
    // item waits for its layout.
    void waitUntilStill()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !view->property("scrolling").toBool() && !QQuickTest::qIsPolishScheduled(&window); },
            2000));
    }

    void moveTo(qint64 sentence)
    {
        player.current = sentence;
        controller.currentSentenceChanged();
    }

    testing::NiceMock<test::FakeTranscriptPlayback> player;
    TranscriptController controller { player, theme };
    std::unique_ptr<QQuickItem> view;
    QQuickItem *list = nullptr;
};

TEST_F(TranscriptScroll, KeepsTheCurrentBlockCentredAndStaysPutBetweenChanges)
{
    for (qint64 sentence = 60; sentence < 160; sentence += 2) {
        moveTo(sentence);
        settle();
        const double settled = list->property("contentY").toDouble();
        waitUntilStill();
        EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), settled)
            << "moved after reaching " << sentence;
        EXPECT_LT(std::abs(*offCentre(sentence)), 3) << sentence;
    }
}

TEST_F(TranscriptScroll, AFarJumpLandsCentred)
{
    moveTo(280);
    settle();
    EXPECT_LT(std::abs(offCentre(280).value_or(1e9)), 3);
    moveTo(20);
    settle();
    EXPECT_LT(std::abs(offCentre(20).value_or(1e9)), 3);
}

TEST_F(TranscriptScroll, ARewrittenSentenceDoesNotMoveTheView)
{
    moveTo(120);
    settle();
    const double settled = list->property("contentY").toDouble();
    // Enhance writes what it will say back into the reading; the rows stay.
    ListeningSession rewritten = longReading();
    rewritten.sentences[122].spokenText = u"Sentence one hundred and twenty-two."_s;
    rewritten.sentences[124].text = u"Sentence 124, described at length."_s;
    controller.setSession(rewritten);
    waitUntilStill();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), settled);
    EXPECT_LT(std::abs(*offCentre(120)), 3);
}

TEST_F(TranscriptScroll, TheBarShowsOnlyWhenTheContentIsTaller)
{
    // An attached scroll bar is a child of the list.
    QQuickItem *scrollBar = nullptr;
    for (QQuickItem *item : list->childItems()) {
        if (item->inherits("QQuickScrollBar"))
            scrollBar = item;
    }
    ASSERT_TRUE(scrollBar);
    EXPECT_TRUE(scrollBar->isVisible());
    EXPECT_NEAR(scrollBar->mapToItem(view.get(), QPointF(scrollBar->width(), 0)).x(), view->width(), 1)
        << "at the window's edge";

    ListeningSession shortReading;
    shortReading.id = u"R2"_s;
    Sentence s;
    s.text = u"Only this."_s;
    shortReading.sentences.append(s);
    controller.setSession(shortReading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrollBar->isVisible(); }));
}

} // namespace
} // namespace oravel
