#pragma once
// Hears a grid tile's session reach the end of its file. The session posts that from its worker
// thread; only a flag is set there, which the user-interface thread reads.
//
// Threads: made, read and destroyed on the user-interface thread; Deliver runs on the poster's.

#include <atomic>

#include "platform/messages.h"

class CTileEndWatch : private platform::MessageSink {
public:
    CTileEndWatch();
    ~CTileEndWatch() override;
    CTileEndWatch(const CTileEndWatch&) = delete;
    CTileEndWatch& operator=(const CTileEndWatch&) = delete;

    // Where the session posts its end of file.
    platform::WindowHandle Handle() const { return m_hWnd; }
    bool Ended() const { return m_bEnded.load(); }

private:
    void Deliver(const platform::Message& message) override;

    platform::WindowHandle m_hWnd = nullptr;
    std::atomic<bool> m_bEnded{false};
};
