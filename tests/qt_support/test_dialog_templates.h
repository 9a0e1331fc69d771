#pragma once
// Dialog templates of the tests' own, for suites that build windows from plain dialogs rather than
// from the application's dialog classes (which register the templates they own). The ids lie apart
// from the application's, so a suite that also links an owning class never meets two templates for
// one id. Each function registers its template on first use and returns its id.

#include "platform/qt/win_defs.h"

namespace qt_test {

// A top-level box, 180 x 90 dialog units, with a default OK button.
platform::UINT BoxTemplate();
// A visible top-level application window, 640 x 400.
platform::UINT FrameTemplate();
// Panes, by size: a host for the others (600 x 340), a picture pane (320 x 200), a bar (281 x 78),
// a strip (100 x 10) and a tool (20 x 20).
platform::UINT HostTemplate();
platform::UINT PaneTemplate();
platform::UINT BarTemplate();
platform::UINT StripTemplate();
platform::UINT ToolTemplate();

// A status line (309 x 36) holding a text control that shortens a path in the middle.
platform::UINT PathLineTemplate();
constexpr int kPathLineTextId = 1002;

}  // namespace qt_test
