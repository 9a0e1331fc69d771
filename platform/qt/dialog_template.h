#pragma once
// Dialog templates: the size, style and controls a dialog window is created with, looked up by the
// template id the dialog class is constructed with. Sizes are in dialog units of the template's
// font. Each template is defined and registered by the class that owns its id.

#include <QString>
#include <QRect>
#include <vector>

#include "platform/qt/win_defs.h"

namespace platform {

enum class ControlKind { Button, Static };

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = 0;
    QString text;
    UINT style = 0;
    QRect units;  // x, y, width, height in dialog units
};

struct DialogTemplate {
    UINT id = 0;
    UINT style = 0;
    UINT exStyle = 0;
    int widthUnits = 0;
    int heightUnits = 0;
    std::vector<ControlTemplate> controls;
};

// The styles of the two kinds of template: a pane inside another window, and a box of its own.
constexpr UINT kChildDialogStyle = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
constexpr UINT kPopupDialogStyle = WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;

// A pane of that size with no controls of its own.
DialogTemplate ChildDialogTemplate(UINT id, int widthUnits, int heightUnits);

// Makes the template known to FindDialogTemplate and returns its id. A dialog class registers its
// template from its own constructor, so the template is linked in wherever the class is, and is
// known before the class creates its window. The first template registered for an id stands:
// registering that id again changes nothing. Any thread.
UINT RegisterDialogTemplate(const DialogTemplate& dialogTemplate);

// Null when no template has that id. Any thread; a template found stays valid and unchanged for
// the life of the process.
const DialogTemplate* FindDialogTemplate(UINT id);

// Dialog units of the templates' font ("MS Shell Dlg" 8 at 96 dpi: 6 x 13 pixels per 4 x 8 units)
// to pixels, rounded to nearest as the platform's conversion does.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
QRect DialogUnitsToPixels(const QRect& units);

}  // namespace platform
