/*
 * Sends one key press to a real, active window for each table row and checks two answers: how
 * often the monitor's read callback ran, and whether the static test counts the press as a plain
 * paste. The window name, focused window, focused item and sheet flag are all in place before the
 * monitor is built and the press is sent. The two answers are separate columns because an
 * auto-repeated press counts as the shortcut yet starts no read.
 */
#include "app/PasteKeyMonitor.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using oravel::PasteKeyMonitor;

namespace {

enum class Focus { none, editableText, readOnlyText };

struct PasteCase {
    const char *name;
    Qt::KeyboardModifiers modifiers;
    int key;
    bool otherWindowFocused;
    const char *windowName;
    bool sheetShown;
    Focus focus;
    bool autoRepeat;
    // What isPlainPasteShortcut must return. With true here, reads can still be 0, as in
    // CtrlVRepeatSwallowed.
    bool consumed;
    int reads;
};

void PrintTo(const PasteCase &row, std::ostream *os)
{
    *os << row.name;
}

class PasteKeyMonitorTest : public testing::TestWithParam<PasteCase> { };

std::unique_ptr<QQuickItem> focusItem(QQmlEngine &engine, QQuickWindow &window, Focus focus)
{
    if (focus == Focus::none)
        return nullptr;
    QQmlComponent component(&engine);
    component.setData(focus == Focus::editableText
            ? "import QtQuick\nTextInput { text: \"x\" }"
            : "import QtQuick\nTextEdit { readOnly: true; text: \"x\" }",
        QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    // setParentItem sets the visual parent, so the caller's unique_ptr still owns the item. It
    // must be in the window's scene before forceActiveFocus can make it that window's focus item.
    item->setParentItem(window.contentItem());
    item->forceActiveFocus();
    return item;
}

TEST_P(PasteKeyMonitorTest, DecidesAndConsumes)
{
    const PasteCase &row = GetParam();
    QQmlEngine engine;
    QQuickWindow window;
    window.setObjectName(QString::fromLatin1(row.windowName));
    window.resize(200, 100);
    window.show();
    QQuickWindow other;
    // Stays hidden unless the row asks for it, since show() below goes to the focused window.
    other.setObjectName(QStringLiteral("about"));
    other.resize(100, 100);
    QQuickWindow &focused = row.otherWindowFocused ? other : window;
    focused.show();
    focused.requestActivate();
    // The window system activates windows asynchronously, so the focus the row describes holds
    // only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    const auto item = focusItem(engine, window, row.focus);

    int reads = 0;
    // Declared after the windows, the item and the counter, so it is destroyed before them and its
    // callbacks never outlive what they capture.
    PasteKeyMonitor monitor(
        &window, [&row] { return row.sheetShown; }, [&reads] { ++reads; });
    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, QStringLiteral("v"), row.autoRepeat);
    // Goes to the main window even when the other one is focused, so AnotherWindowFocused is
    // decided by the focus, not by where the key arrived. sendEvent returns after delivery, so
    // reads can be checked at once.
    QCoreApplication::sendEvent(&window, &press);

    EXPECT_EQ(reads, row.reads);
    EXPECT_EQ(PasteKeyMonitor::isPlainPasteShortcut(press, &window, row.sheetShown), row.consumed);
}

constexpr auto ctrl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(Rows, PasteKeyMonitorTest,
    testing::Values(PasteCase { "CtrlV", ctrl, Qt::Key_V, false, "main", false, Focus::none, false, true, 1 },
        PasteCase {
            "CtrlVRepeatSwallowed", ctrl, Qt::Key_V, false, "main", false, Focus::none, true, true, 0 },
        PasteCase { "KeypadFlagIgnored", ctrl | Qt::KeypadModifier, Qt::Key_V, false, "main", false,
            Focus::none, false, true, 1 },
        PasteCase { "CtrlShiftV", ctrl | Qt::ShiftModifier, Qt::Key_V, false, "main", false, Focus::none,
            false, false, 0 },
        PasteCase { "CtrlAltV", ctrl | Qt::AltModifier, Qt::Key_V, false, "main", false, Focus::none, false,
            false, 0 },
        PasteCase {
            "SuperV", Qt::MetaModifier, Qt::Key_V, false, "main", false, Focus::none, false, false, 0 },
        PasteCase { "PlainV", Qt::NoModifier, Qt::Key_V, false, "main", false, Focus::none, false, false, 0 },
        PasteCase { "CtrlC", ctrl, Qt::Key_C, false, "main", false, Focus::none, false, false, 0 },
        PasteCase { "SheetShown", ctrl, Qt::Key_V, false, "main", true, Focus::none, false, false, 0 },
        PasteCase { "EditableTextFocused", ctrl, Qt::Key_V, false, "main", false, Focus::editableText, false,
            false, 0 },
        PasteCase { "ReadOnlyTextFocused", ctrl, Qt::Key_V, false, "main", false, Focus::readOnlyText, false,
            true, 1 },
        PasteCase {
            "AnotherWindowFocused", ctrl, Qt::Key_V, true, "main", false, Focus::none, false, false, 0 },
        PasteCase {
            "WindowNotMain", ctrl, Qt::Key_V, false, "settings", false, Focus::none, false, false, 0 }),
    [](const testing::TestParamInfo<PasteCase> &info) { return std::string(info.param.name); });

} // namespace
