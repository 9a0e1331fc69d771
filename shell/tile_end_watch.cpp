/*
 * Registers a message window while alive and raises an atomic flag when the end-of-file command
 * arrives.
 */
#include "shell/tile_end_watch.h"

#include "engine/player_core.h"

using namespace platform;

CTileEndWatch::CTileEndWatch() : m_hWnd(RegisterWindow(this)) {}

CTileEndWatch::~CTileEndWatch() { UnregisterWindow(m_hWnd); }

void CTileEndWatch::Deliver(const Message& message) {
    // Any other message is ignored, and nothing here lowers the flag again.
    if (message.message == kWmCommand && message.wParam == ID_END_OF_FILE) m_bEnded = true;
}
