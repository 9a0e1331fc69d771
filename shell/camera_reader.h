#pragma once
// Reads camera files on a worker of its own, so that a folder of a day's recordings does not hold
// the window while each file is opened and looked at. One read runs at a time; a read asked for
// while one runs waits for it and replaces any read still waiting; Cancel drops both, and a read
// under way stops at its next file. The answer comes back on the thread that owns the reader,
// through its event loop, and only for the latest read asked for.

#include <QObject>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/sync.h"
#include "shell/camera_runs.h"

class CCameraReader : public QObject {
public:
    using Cameras = std::vector<std::vector<CameraFile>>;
    using Work = std::function<Cameras(const ReadStopped& stopped)>;
    using Done = std::function<void(const Cameras& cameras)>;

    explicit CCameraReader(QObject* parent = nullptr);
    ~CCameraReader() override;
    CCameraReader(const CCameraReader&) = delete;
    CCameraReader& operator=(const CCameraReader&) = delete;

    void Read(Work work, Done done);
    void Cancel();
    // A read asked for has not answered yet.
    bool IsBusy() const { return static_cast<bool>(m_done); }

private:
    struct Request {
        Work work;
        uint64_t generation = 0;
    };

    void ShowBusy(bool busy);
    void RunWorker();
    bool TakeRequest(Request* request);
    void Deliver(uint64_t generation, const Cameras& cameras);

    platform::Thread m_thread;
    platform::Event m_wake{platform::ResetKind::Automatic, false};
    platform::CriticalSection m_lock;
    Request m_pending;     // guarded by m_lock; empty work when nothing waits
    bool m_quit = false;   // guarded by m_lock
    // The latest read asked for; a read whose number is older stops and is not answered.
    std::atomic<uint64_t> m_generation{0};
    Done m_done;           // owner's thread only
};
