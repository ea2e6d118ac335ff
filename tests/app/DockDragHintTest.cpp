#include "app/DockDragHintController.h"
#include "app/DockDropHintView.h"
#include "app/TrayIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

class FakeDrag final : public SystemDrag {
public:
    [[nodiscard]] quint64 changeCount() const override { return count; }
    [[nodiscard]] bool offersFileList() const override { return files; }
    [[nodiscard]] bool leftButtonDown() const override { return buttonDown; }

    // Another program starts a drag.
    void begin(bool withFiles)
    {
        ++count;
        files = withFiles;
        buttonDown = true;
        Q_EMIT changed();
    }

    quint64 count = 0;
    bool files = false;
    bool buttonDown = false;
};

QIcon paintedIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

class DockDragHintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::setWindowIcon(paintedIcon());
        normal = tray.icon();
    }
    void TearDown() override { QGuiApplication::setWindowIcon(QIcon()); }

    std::unique_ptr<DockDragHintController> make(const QStringList &types = { u"text/plain"_s })
    {
        auto owned = std::make_unique<FakeDrag>();
        drag = owned.get();
        auto controller = std::make_unique<DockDragHintController>(std::move(owned), tray, types);
        controller->start();
        return controller;
    }
    [[nodiscard]] bool trayShowsNormal() const { return tray.icon().cacheKey() == normal.cacheKey(); }

    TrayIcon tray;
    QIcon normal;
    FakeDrag *drag = nullptr;
};

TEST_F(DockDragHintTest, AFileDragShowsTheHintUntilTheButtonIsReleased)
{
    auto controller = make();
    drag->begin(true);
    EXPECT_TRUE(controller->isShowingHint());
    EXPECT_FALSE(trayShowsNormal());
    drag->buttonDown = false;
    // At the latest on the next release check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !controller->isShowingHint(); }, 4 * DockDragHintController::releaseCheckMilliseconds));
    EXPECT_TRUE(trayShowsNormal());

    // A second drag shows it again.
    drag->begin(true);
    EXPECT_TRUE(controller->isShowingHint());
}

TEST_F(DockDragHintTest, OnlyAFileDragOfANewChangeWithTheButtonDownShowsIt)
{
    struct Case {
        const char *name;
        QStringList types;
        bool files;
        bool buttonDown;
        bool shows;
    };
    const Case cases[] = {
        { "a file drag", { u"text/plain"_s }, true, true, true },
        { "plain text", { u"text/plain"_s }, false, true, false },
        { "button already up", { u"text/plain"_s }, true, false, false },
        { "no document types", {}, true, true, false },
        { "only EPUB, which is refused", DockDragHintController::documentTypes(u"application/epub+zip;"_s),
            true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = make(c.types);
        ++drag->count;
        drag->files = c.files;
        drag->buttonDown = c.buttonDown;
        Q_EMIT drag->changed();
        EXPECT_EQ(controller->isShowingHint(), c.shows);
        EXPECT_EQ(trayShowsNormal(), !c.shows);
    }
}

TEST_F(DockDragHintTest, TheSameChangeNeitherShowsNorHidesAgain)
{
    auto controller = make();
    drag->begin(true);
    ASSERT_TRUE(controller->isShowingHint());
    drag->files = false;
    Q_EMIT drag->changed();
    EXPECT_TRUE(controller->isShowingHint());

    // A drag started before the controller is not taken for a new one.
    auto later = make();
    drag->buttonDown = true;
    drag->files = true;
    Q_EMIT drag->changed();
    EXPECT_FALSE(later->isShowingHint());
}

TEST_F(DockDragHintTest, ANewDragThatDoesNotQualifyOrAChangedCountHidesIt)
{
    auto controller = make();
    drag->begin(true);
    drag->begin(false);
    EXPECT_FALSE(controller->isShowingHint());
    EXPECT_TRUE(trayShowsNormal());

    drag->begin(true);
    ++drag->count; // a new owner the controller has not heard of yet
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !controller->isShowingHint(); }, 4 * DockDragHintController::releaseCheckMilliseconds));
}

TEST_F(DockDragHintTest, AnIconSetMeanwhileStaysWhenTheHintGoes)
{
    auto controller = make();
    drag->begin(true);
    QPixmap other(16, 16);
    other.fill(Qt::red);
    const QIcon replaced(other);
    tray.setIcon(replaced);
    controller->stop();
    EXPECT_FALSE(controller->isShowingHint());
    EXPECT_EQ(tray.icon().cacheKey(), replaced.cacheKey());
}

TEST_F(DockDragHintTest, StoppedOrWithoutAnIconItNeverShows)
{
    auto controller = make();
    controller->stop();
    drag->begin(true);
    EXPECT_FALSE(controller->isShowingHint());

    QGuiApplication::setWindowIcon(QIcon());
    auto iconless = make();
    drag->begin(true);
    EXPECT_FALSE(iconless->isShowingHint());
    EXPECT_TRUE(trayShowsNormal());
}

TEST(DockDragHintTypes, TheDesktopEntrysDocumentTypes)
{
    EXPECT_EQ(DockDragHintController::documentTypes(
                  u"text/plain;application/epub+zip;application/pdf;x-scheme-handler/oravel;"_s),
        (QStringList { u"text/plain"_s, u"application/pdf"_s }));
    EXPECT_TRUE(DockDragHintController::documentTypes({}).isEmpty());
}

TEST(DockDropHintView, DrawsTheArrowOverTheIconAndNothingWithoutArea)
{
    EXPECT_TRUE(drawDockDropHint(paintedIcon(), QSize(0, 64)).isNull());
    EXPECT_TRUE(drawDockDropHint(paintedIcon(), QSize(64, 0)).isNull());

    const QImage hint = drawDockDropHint(paintedIcon(), QSize(100, 100));
    ASSERT_EQ(hint.size(), QSize(100, 100));
    // The arrow's body, just under its curved top, is gold to orange.
    const QColor arrow = hint.pixelColor(50, 20);
    EXPECT_GT(arrow.red(), 240);
    EXPECT_GT(arrow.green(), 140);
    EXPECT_LT(arrow.blue(), 200);
    // The icon fills the lower part; the corners beside the arrow stay clear.
    EXPECT_EQ(hint.pixelColor(50, 80), QColor(Qt::darkBlue));
    EXPECT_EQ(hint.pixelColor(2, 2).alpha(), 0);
    // A wide tile centres the square.
    const QImage wide = drawDockDropHint(paintedIcon(), QSize(200, 100));
    EXPECT_EQ(wide.pixelColor(100, 80), QColor(Qt::darkBlue));
    EXPECT_EQ(wide.pixelColor(20, 80).alpha(), 0);
}

} // namespace
} // namespace oravel::test
