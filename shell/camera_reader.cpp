/*
 * Runs caller-supplied camera-reading work on one worker thread and hands the result back on this
 * object's thread. Read stores the newest request under the lock with a fresh generation, starts
 * the worker on first use and wakes it. The worker takes the request and passes the work a stop
 * test that turns true once the generation moves on, then queues Deliver. Deliver calls done only
 * for the current generation, and only once. A busy pointer shows from Read until Deliver or
 * Cancel.
 */
#include "shell/camera_reader.h"

#include <QCursor>
#include <QGuiApplication>
#include <utility>

using namespace platform;

CCameraReader::CCameraReader(QObject* parent) : QObject(parent) {}

CCameraReader::~CCameraReader() {
    // Cancelling first makes a running work's stop test turn true, so the join does not wait out a
    // full read.
    Cancel();
    {
        CsGuard guard(m_lock);
        m_quit = true;
    }
    m_wake.Set();
    // The worker stops between files; the answer it may have posted dies with this object.
    m_thread.Join();
}

// The pointer says the files are being read: the window answers meanwhile, but what was asked for
// comes a moment later.
void CCameraReader::ShowBusy(bool busy) {
    if (busy == IsBusy() || !qGuiApp) return;
    if (busy) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else QGuiApplication::restoreOverrideCursor();
}

void CCameraReader::Read(Work work, Done done) {
    // Every request gets a new number, which stops any older run still in progress.
    const uint64_t generation = ++m_generation;
    ShowBusy(true);
    m_done = std::move(done);
    {
        CsGuard guard(m_lock);
        // A newer request overwrites one the worker has not yet taken, so only the latest gets
        // read.
        m_pending = {std::move(work), generation};
    }
    if (!m_thread.IsStarted()) m_thread.Start([this] { RunWorker(); });
    m_wake.Set();
}

void CCameraReader::Cancel() {
    ++m_generation;
    ShowBusy(false);
    m_done = nullptr;
    CsGuard guard(m_lock);
    m_pending = {};
}

bool CCameraReader::TakeRequest(Request* request) {
    CsGuard guard(m_lock);
    if (m_quit) return false;
    *request = std::exchange(m_pending, {});
    return true;
}

void CCameraReader::RunWorker() {
    for (;;) {
        m_wake.Wait(kInfinite);
        Request request;
        if (!TakeRequest(&request)) return;
        if (!request.work) continue;
        const uint64_t generation = request.generation;
        const ReadStopped stopped = [this, generation] { return m_generation.load() != generation; };
        Cameras cameras = request.work(stopped);
        // A result for a superseded request is dropped without being posted.
        if (stopped()) continue;
        QMetaObject::invokeMethod(
            this, [this, generation, cameras = std::move(cameras)] { Deliver(generation, cameras); }, Qt::QueuedConnection);
    }
}

void CCameraReader::Deliver(uint64_t generation, const Cameras& cameras) {
    if (generation != m_generation.load() || !m_done) return;
    ShowBusy(false);
    // The callback is cleared before it is called, so a done that starts another Read keeps its
    // new callback.
    const Done done = std::exchange(m_done, nullptr);
    done(cameras);
}
