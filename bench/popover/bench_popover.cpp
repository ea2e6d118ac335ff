// From a click on the tray icon to the popover's first drawn frame, offscreen
// with the software scene graph, over the central state on an empty store.
// Cold: the first click after the main window opened; warm: a later click.
#include "support/BenchMain.h"
#include "support/BenchProgram.h"
#include "ui/DesktopAppearance.h"
#include "ui/MainWindowController.h"
#include "ui/Theme.h"
#include "ui/TrayPopover.h"
#include "ui/UiEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>

using namespace oravel;

namespace {

// Runs `act`, then the event loop until the window has drawn a frame: the
// milliseconds from the start of `act` to that frame. A frame drawn inside
// `act` counts too.
double millisecondsToFrame(QQuickWindow &window, const std::function<void()> &act)
{
    QEventLoop loop;
    QElapsedTimer timer;
    std::optional<double> drawn;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (!drawn)
            drawn = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    timer.start();
    act();
    if (!drawn)
        loop.exec();
    if (!drawn)
        qFatal("%s drew nothing", qPrintable(window.objectName()));
    return *drawn;
}

void pumpFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's main window with its popover, as the program opens it.
struct Program : bench::BenchProgram {
    DesktopAppearance desktop;
    Theme theme { desktop };
    QQmlEngine engine;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<QQuickWindow> window;
    QQuickWindow *popover = nullptr;
    std::optional<TrayPopover> tray;

    Program()
    {
        installUi(engine, theme);
        settings.setString(
            QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
        state = makeState();
        controller = std::make_unique<MainWindowController>(*state, theme);
        QQmlComponent component(
            &engine, QUrl::fromLocalFile(QStringLiteral(ORAVEL_SOURCE_DIR "/Oravel/ui/qml/Main.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            { { QStringLiteral("appState"), QVariant::fromValue(state.get()) },
                { QStringLiteral("player"), QVariant::fromValue(&state->player()) },
                { QStringLiteral("auth"), QVariant::fromValue(&state->auth()) },
                { QStringLiteral("controller"), QVariant::fromValue(controller.get()) } })));
        if (!window) {
            qFatal("%s", qPrintable(component.errorString()));
        }
        popover = window->findChild<QQuickWindow *>(QStringLiteral("menu-bar-popover"));
        tray.emplace(*popover);
        millisecondsToFrame(*window, [] {});
    }
    ~Program()
    {
        tray.reset();
        window.reset();
        controller.reset();
    }

    // Milliseconds from the click to the first frame.
    double click()
    {
        return millisecondsToFrame(*popover, [this] { tray->toggle(QRect(600, 0, 24, 24)); });
    }
};

void BM_TrayClickToPopoverFrameCold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        state.ResumeTiming();
        state.SetIterationTime(program->click() / 1e3);
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrayClickToPopoverFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TrayClickToPopoverFrameWarm(benchmark::State &state)
{
    Program program;
    program.click();
    for (auto _ : state) {
        state.PauseTiming();
        program.tray->toggle({});
        // Past the guard against the closing click opening it again.
        pumpFor(350);
        state.ResumeTiming();
        state.SetIterationTime(program.click() / 1e3);
    }
}
BENCHMARK(BM_TrayClickToPopoverFrameWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
