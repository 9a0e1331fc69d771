/*
 * Builds the tests' own dialog templates, registers each with RegisterDialogTemplate and returns
 * the id that call gives back. The five panes differ only in id and size, so they share one helper
 * that makes a child template of the given size in dialog units.
 */
#include "tests/qt_support/test_dialog_templates.h"

#include "platform/qt/dialog_template.h"

using namespace platform;

namespace qt_test {
namespace {

// The ids follow on from 9001, so kPathLine is 9008; each function uses its own id.
enum TestTemplateId : UINT { kBox = 9001, kFrame, kHost, kPane, kBar, kStrip, kTool, kPathLine };

UINT RegisteredPane(UINT id, int widthUnits, int heightUnits) {
    return RegisterDialogTemplate(ChildDialogTemplate(id, widthUnits, heightUnits));
}

}  // namespace

UINT BoxTemplate() {
    DialogTemplate box{kBox, kPopupDialogStyle, 0, 180, 90, {}};
    box.controls.push_back(ControlTemplate{ControlKind::Button, IDOK, QStringLiteral("OK"),
                                           WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                                           QRect(118, 64, 50, 16)});
    return RegisterDialogTemplate(box);
}

UINT FrameTemplate() {
    return RegisterDialogTemplate(
        DialogTemplate{kFrame, kPopupDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, 640, 400, {}});
}

UINT HostTemplate() { return RegisteredPane(kHost, 600, 340); }
UINT PaneTemplate() { return RegisteredPane(kPane, 320, 200); }
UINT BarTemplate() { return RegisteredPane(kBar, 281, 78); }
UINT StripTemplate() { return RegisteredPane(kStrip, 100, 10); }
UINT ToolTemplate() { return RegisteredPane(kTool, 20, 20); }

UINT PathLineTemplate() {
    DialogTemplate line = ChildDialogTemplate(kPathLine, 309, 36);
    const UINT textStyle = WS_VISIBLE | WS_GROUP | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_PATHELLIPSIS;
    // The text starts empty; a suite fills it through kPathLineTextId.
    line.controls.push_back(
        ControlTemplate{ControlKind::Static, kPathLineTextId, QString(), textStyle, QRect(13, 8, 191, 8)});
    return RegisterDialogTemplate(line);
}

}  // namespace qt_test
