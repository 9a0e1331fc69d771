// Apart from the box, so that what only reads the layout links nothing of the box's window.

#include "platform/program_info.h"
#include "platform/qt/dialog_template.h"
#include "shell/about_dlg.h"

using namespace platform;

const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate box{
        IDD_ABOUTBOX,
        kPopupDialogStyle,
        0,
        180,
        90,
        {ControlTemplate{ControlKind::Static, -1,
                         QStringLiteral("Telvane, Version ") + QString::fromLatin1(ProgramVersion()),
                         WS_VISIBLE | SS_LEFTNOWORDWRAP, QRect(16, 34, 150, 10)},
         ControlTemplate{ControlKind::Button, IDOK, QStringLiteral("OK"),
                         WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, QRect(118, 64, 50, 16)}}};
    return box;
}
