#include "shell/grid_controller.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "engine/debug_output.h"
#include "engine/playback_speed.h"
#include "panels/grid_layout.h"
#include "panels/path_rules.h"
#include "platform/messages.h"
#include "platform/sync.h"

using namespace platform;

namespace {

constexpr int kLookIntervalMs = 50;
// A tile leads the grid once it has played this long since its start or its last seek.
constexpr uint64_t kReferenceAfterMs = 1000;
// Looks in a row a tile must be out of step before it is sent back to its place.
constexpr int kOutOfStepLooks = 3;
// The longest the wall clock carries the grid after a seek while the tiles land.
constexpr uint64_t kLongestSettleMs = 8000;
// A tile has landed when it shows a moment this close to the grid's.
constexpr int64_t kLandedWithinMs = 1000;
// A tile sent back to its place is aimed this far ahead of the grid at most, for the time its seek
// takes to show a picture.
constexpr int64_t kLongestLeadMs = 1000;
// A tile whose pictures follow the reference tile's sound closes a distance up to this by its own
// pace, in a second or two; a tile further off is sent by a seek.
constexpr int64_t kLongestPaceLeadMs = 500;
// Looks in a row a tile following the reference's sound may stay out of step while it closes in.
constexpr int kOutOfStepLooksWhilePacing = 50;
// A tile's sound is heard this long after its seek at the latest, even on a busy machine; one
// never heard has none.
constexpr uint64_t kSoundAfterSeekMs = 2000;
// The reference's sound against a tile's own moves by a few ms from look to look; the session is
// told again only when it has moved by more.
constexpr int64_t kLeadStepMs = 4;
// A tile's sound goes with its pictures while it is this many picture intervals from the last one
// shown at most: a picture is shown when its moment is heard, a little late on a busy machine.
constexpr int64_t kSoundWithPicturesIntervals = 4;
constexpr int64_t kDefaultPictureIntervalMs = 40;
constexpr const char* kFullDecodeVariable = "TELVANE_GRID_FULL_DECODE";
// A tile's pictures are counted over stretches this long of playing in step at normal speed.
constexpr int64_t kDropWatchMs = 2000;

// Fewer pictures shown than the file holds for the stretch, beyond the jitter of where a stretch
// begins and ends.
bool PicturesDropped(int64_t shown, int64_t held) { return shown + std::max<int64_t>(2, held / 10) < held; }

}  // namespace

// Hears a session's end of file, on the session's worker thread: only a flag is set there.
class CTileEndWatch : private MessageSink {
public:
    CTileEndWatch() : m_hWnd(RegisterWindow(this)) {}
    ~CTileEndWatch() override { UnregisterWindow(m_hWnd); }
    CTileEndWatch(const CTileEndWatch&) = delete;
    CTileEndWatch& operator=(const CTileEndWatch&) = delete;

    WindowHandle Handle() const { return m_hWnd; }
    bool Ended() const { return m_bEnded.load(); }

private:
    void Deliver(const Message& message) override {
        if (message.message == kWmCommand && message.wParam == ID_END_OF_FILE) m_bEnded = true;
    }

    WindowHandle m_hWnd = nullptr;
    std::atomic<bool> m_bEnded{false};
};

struct CGridController::Tile {
    int index = 0;
    // The camera's files in clock order and their places on the grid's line (laid once every tile
    // has opened). The session plays the one at runIndex.
    std::vector<CameraFile> run;
    std::vector<GridTileSpan> runSpans;
    int runIndex = 0;
    // The watch outlives the session, whose workers post to it until StopPlay has joined them.
    std::unique_ptr<CTileEndWatch> endWatch;
    std::unique_ptr<CPlayerCore> session;
    int64_t pictureIntervalMs = kDefaultPictureIntervalMs;
    bool running = false;          // playing with the grid
    uint64_t runningSinceMs = 0;   // since its start or its last seek
    int64_t pendingSeekMs = -1;    // a file position still to be taken by the session
    int outOfStepLooks = 0;
    // Its last seek: when the session took it, its target, whether its picture has been shown, and
    // how long the last one took from then to its picture.
    uint64_t seekTakenAtMs = 0;
    int64_t seekTargetMs = 0;
    bool seekShown = true;
    int64_t seekTookMs = 0;
    int64_t landedOnMs = -1;  // the picture its last seek showed first
    // Drops: pictures shown (counted by the session's video thread), and the stretch being watched.
    std::atomic<int64_t> picturesShown{0};
    int64_t watchFromGridMs = -1;
    int64_t watchFromShown = 0;
    int64_t picturesHeld = 0;
    int sentBack = 0;
    bool dropping = false;
    // Its pictures follow the reference tile's heard sound, near enough to close in by their pace
    // (AimAtReference); the lead it was last told.
    bool pacedToReference = false;
    int64_t toldLeadMs = 0;
    platform::Point toldShownSize{-1, -1};  // what the session was last told
    bool primed = false;  // played, while the grid is paused, until it takes its seek
    std::string openError;
    // The position of the last picture the session handed to its tile; -1 before the first.
    // Written by the session's video thread.
    std::atomic<int64_t> shownMs{-1};

    const CameraFile& File() const { return run[static_cast<size_t>(runIndex)]; }
    const QString& Path() const { return File().path; }
    // Where the file played lies on the grid's line; nowhere before the line is laid.
    GridTileSpan Span() const { return runSpans.empty() ? GridTileSpan{} : runSpans[static_cast<size_t>(runIndex)]; }
    bool Ended() const { return !session || (endWatch && endWatch->Ended()); }
    // What the tile shows, on the grid's line: its last picture's moment. The session's position
    // runs ahead of that by the sound it has written and not yet played.
    int64_t GridMomentShown() const {
        const int64_t shown = shownMs.load();
        return Span().offsetMs + (shown >= 0 ? shown : session->GetPosition());
    }
    // The file position of the sound heard from the tile, which its pictures follow; -1 while none
    // is, or while what the output says was last heard lies far from the pictures, as just after a
    // seek, before the sound from the new place is written.
    int64_t HeardMs() const {
        const int64_t heard = session ? session->GetHeardAudioMs() : -1;
        const int64_t shown = shownMs.load();
        return heard >= 0 && shown >= 0 && std::llabs(heard - shown) <= kLandedWithinMs ? heard : -1;
    }
    // What the tile's pictures are paced by: its sound, or while that is not heard or not with the
    // pictures, the pictures' own pace: the last one shown, half a picture on, as the moment between
    // two pictures is not known closer than that. Sound and pictures part when the sound started
    // late, or stalled on a busy machine while the pictures went on by the clock: the others follow
    // what this tile shows, not a sound that has fallen behind it.
    int64_t PaceMs() const {
        const int64_t heard = HeardMs();
        const int64_t shown = shownMs.load();
        if (shown < 0) return heard;
        if (heard >= 0 && std::llabs(heard - shown) <= kSoundWithPicturesIntervals * pictureIntervalMs) return heard;
        return shown + pictureIntervalMs / 2;
    }
    // The moment of that sound: the pictures may still be catching up with it just after a start.
    // The picture's moment while none is heard.
    int64_t GridMomentHeard() const {
        const int64_t heard = HeardMs();
        return heard >= 0 ? Span().offsetMs + heard : GridMomentShown();
    }
    void StopSession() {
        if (session && session->IsOpened()) session->StopPlay();
        session.reset();
        endWatch.reset();
    }
};

CGridController::CGridController(CWnd& videoPane)
    : m_videoPane(videoPane), m_bFullDecode(std::getenv(kFullDecodeVariable) != nullptr) {
    m_lookTimer.setInterval(kLookIntervalMs);
    QObject::connect(&m_lookTimer, &QTimer::timeout, this, [this] { Look(); });
}

CGridController::~CGridController() { Close(); }

bool CGridController::Open(std::vector<std::vector<CameraFile>> cameras, QStringList* failures) {
    if (cameras.size() > static_cast<size_t>(kMaxGridTiles)) cameras.resize(static_cast<size_t>(kMaxGridTiles));
    // Each tile's window must exist before its session opens; when some files fail, the grid is
    // made again without them.
    while (!cameras.empty()) {
        const QStringList failed = OpenTiles(cameras, failures);
        if (failed.isEmpty()) break;
        for (auto& run : cameras)
            std::erase_if(run, [&](const CameraFile& file) { return failed.contains(file.path); });
        std::erase_if(cameras, [](const auto& run) { return run.empty(); });
    }
    if (!IsOpen()) return false;
    m_figures = Figures{};
    LayLine();
    m_bEndReported = false;
    m_bPlaying = true;
    Anchor(0, TickMs64());
    Look();
    m_lookTimer.start();
    return true;
}

// A grid of the cameras, each with the first file of its run opened in its tile; the paths that
// failed (and the grid closed again), or none.
QStringList CGridController::OpenTiles(const std::vector<std::vector<CameraFile>>& cameras, QStringList* failures) {
    Close();
    m_pPane = std::make_unique<CGridPane>([this](int index) { OnTileSelected(index); });
    QStringList failed;
    if (!m_pPane->Create(m_videoPane, static_cast<int>(cameras.size()))) {
        for (const auto& run : cameras) failed << run.front().path;
        Close();
        return failed;
    }
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i) {
        auto tile = std::make_unique<Tile>();
        tile->index = i;
        tile->run = cameras[static_cast<size_t>(i)];
        OpenRunFile(*tile, 0);
        if (!tile->session) {
            failed.append(tile->Path());
            if (failures) failures->append(QString::fromStdString(tile->openError));
        }
        m_tiles.push_back(std::move(tile));
    }
    if (!failed.isEmpty()) Close();
    return failed;
}

// Every file of every run on one line by the recorders' clocks.
void CGridController::LayLine() {
    std::vector<GridFile> files;
    for (const auto& tile : m_tiles)
        for (const CameraFile& file : tile->run) files.push_back({file.clock, file.durationMs});
    m_line = LayGridLine(files);
    m_nLengthMs = m_line.lengthMs;
    size_t next = 0;
    for (auto& tile : m_tiles) {
        tile->runSpans.assign(m_line.spans.begin() + static_cast<std::ptrdiff_t>(next),
                              m_line.spans.begin() + static_cast<std::ptrdiff_t>(next + tile->run.size()));
        next += tile->run.size();
    }
}

// The tile's session plays the file of its run at runIndex from now on.
void CGridController::OpenRunFile(Tile& tile, int runIndex) {
    tile.runIndex = runIndex;
    m_pPane->SetTileLabel(tile.index, GridTileLabel(QFileInfo(tile.Path()).fileName(), QString()));
    if (!OpenSession(tile, tile.index))
        OutputDebugFormat("grid: %s\n", tile.openError.c_str());
}

// When the grid's moment has moved into another file of the tile's run, the session moves with it,
// to the moment's place in that file. In a gap it stays with the file it has.
void CGridController::FollowRun(Tile& tile, int64_t gridMs) {
    const int runIndex = RunSpanAt(tile.runSpans, gridMs);
    if (runIndex < 0 || runIndex == tile.runIndex) return;
    OpenRunFile(tile, runIndex);
    if (tile.index == SelectedTile()) TellSelectedFile();
    if (!tile.session) return;
    const int64_t positionMs = std::max<int64_t>(0, tile.Span().FilePositionAt(gridMs));
    // A file the grid has just reached plays from its start; one entered in its middle seeks.
    if (!m_bPlaying || positionMs > 2 * tile.pictureIntervalMs) tile.pendingSeekMs = positionMs;
}

// A session of its own for the tile, attached to the tile's window; silent unless selected.
bool CGridController::OpenSession(Tile& tile, int index) {
    tile.StopSession();
    tile.endWatch = std::make_unique<CTileEndWatch>();
    tile.session = std::make_unique<CPlayerCore>();
    tile.running = false;
    tile.pendingSeekMs = -1;
    tile.primed = false;
    tile.shownMs = -1;
    tile.toldShownSize = Point{-1, -1};
    // A new session starts with its pictures on its own sound, whatever the last one was told.
    tile.toldLeadMs = 0;
    tile.pacedToReference = false;
    tile.seekShown = true;
    tile.session->SetPictureObserver([shown = &tile.shownMs, count = &tile.picturesShown](int64_t pictureMs) {
        *shown = pictureMs;
        ++*count;
    });
    tile.session->Attach(m_pPane->TileHandle(index), tile.endWatch->Handle());
    tile.session->SetSoundMuted(index != SelectedTile());
    if (!tile.session->OpenFile(QFile::encodeName(tile.Path()).constData())) {
        tile.openError = tile.session->GetOpenError();
        tile.StopSession();
        return false;
    }
    if (const int rate = tile.session->GetFrameRate(); rate > 0) tile.pictureIntervalMs = 1000 / rate;
    tile.session->SetSpeed(m_nSpeed);
    return true;
}

void CGridController::Close() {
    m_lookTimer.stop();
    KeepFiguresOfTiles();
    // The sessions stop before the tiles they present into are destroyed.
    for (auto& tile : m_tiles) tile->StopSession();
    m_tiles.clear();
    m_pPane.reset();
    m_nLengthMs = 0;
    m_nPositionMs = 0;
    m_bPlaying = false;
}

void CGridController::Play() {
    const uint64_t now = TickMs64();
    Anchor(GridMomentNow(now), now);
    m_bPlaying = true;
    Look();
}

void CGridController::Pause() {
    const uint64_t now = TickMs64();
    Anchor(GridMomentNow(now), now);
    m_bPlaying = false;
    for (auto& tile : m_tiles) {
        HoldTile(*tile);
        GatherAtPause(*tile);
    }
}

// A paused grid is looked at picture by picture and snapshotted as one moment: a tile that stops
// off that moment, still landing from a seek aimed ahead or not yet closed in, is sent to it.
void CGridController::GatherAtPause(Tile& tile) {
    if (!tile.session || tile.Ended() || !tile.Span().HasFootageAt(m_nAnchorMs)) return;
    const bool landing = tile.pendingSeekMs >= 0 || !tile.seekShown;
    if (!landing && !TileOutOfStep(tile.Span(), tile.GridMomentShown() - tile.Span().offsetMs, m_nAnchorMs,
                                   tile.pictureIntervalMs))
        return;
    tile.pendingSeekMs = std::clamp<int64_t>(tile.Span().FilePositionAt(m_nAnchorMs), 0, tile.Span().durationMs);
    tile.outOfStepLooks = 0;
}

// The grid moves on by the shortest picture interval of its tiles; a tile with fewer pictures a
// second keeps its picture until the grid reaches its next one, so the tiles stay in step.
void CGridController::StepFrame() {
    const uint64_t now = TickMs64();
    const int64_t fromMs = GridMomentNow(now);
    int64_t intervalMs = INT64_MAX;
    for (const auto& tile : m_tiles)
        if (!tile->Ended() && tile->Span().HasFootageAt(fromMs)) intervalMs = std::min(intervalMs, tile->pictureIntervalMs);
    if (intervalMs == INT64_MAX) intervalMs = kDefaultPictureIntervalMs;
    const int64_t toMs = std::min(fromMs + intervalMs, m_line.lengthMs);
    Anchor(toMs, now);
    m_bPlaying = false;
    m_nSpeed = 0;
    for (auto& tile : m_tiles) {
        const bool steps = !tile->Ended() && tile->Span().HasFootageAt(toMs) &&
                           tile->GridMomentShown() + tile->pictureIntervalMs <= toMs + intervalMs / 2;
        if (steps) {
            tile->session->StepFrame();
        } else {
            HoldTile(*tile);
            if (tile->session) tile->session->SetSpeed(0);
        }
        tile->running = false;
    }
}

void CGridController::SetSpeed(int speedCode) {
    const uint64_t now = TickMs64();
    Anchor(GridMomentNow(now), now);
    m_nSpeed = speedCode;
    for (auto& tile : m_tiles)
        if (tile->session) tile->session->SetSpeed(speedCode);
}

bool CGridController::SeekTo(int64_t gridMs) {
    if (!IsOpen() || gridMs < 0 || gridMs > m_line.lengthMs) return false;
    const uint64_t now = TickMs64();
    Anchor(gridMs, now);
    m_bSettling = true;
    m_bAwaitingLanding = true;
    m_nSettleEndMs = now + kLongestSettleMs;
    m_bEndReported = false;
    for (int i = 0; i < TileCount(); ++i) {
        Tile& tile = *m_tiles[static_cast<size_t>(i)];
        FollowRun(tile, gridMs);
        if (!tile.Span().HasFootageAt(gridMs)) {
            HoldTile(tile);
            continue;
        }
        if (tile.Ended()) OpenSession(tile, i);
        tile.pendingSeekMs = tile.Span().FilePositionAt(gridMs);
        tile.runningSinceMs = now;
    }
    Look();
    return true;
}

ActivityTimeline CGridController::SelectedTimeline() const {
    ActivityTimeline timeline;
    const int selected = SelectedTile();
    if (selected < 0 || selected >= TileCount()) return timeline;
    const Tile& tile = *m_tiles[static_cast<size_t>(selected)];
    if (tile.session && tile.session->IsOpened()) {
        for (TimelineSpan span : tile.session->GetActivity().spans) {
            span.startMs += tile.Span().offsetMs;
            span.endMs += tile.Span().offsetMs;
            timeline.spans.push_back(span);
        }
    }
    for (const GridTileSpan& gap : RunGaps(tile.runSpans, m_line.lengthMs))
        timeline.spans.push_back({TimelineSpanKind::Gap, gap.offsetMs, gap.EndMs()});
    timeline.walkedMs = m_line.lengthMs;
    timeline.complete = true;
    return timeline;
}

int CGridController::SelectedTile() const { return m_pPane ? m_pPane->Selected() : 0; }

QString CGridController::TileFile(int index) const {
    if (index < 0 || index >= TileCount()) return QString();
    return m_tiles[static_cast<size_t>(index)]->Path();
}

bool CGridController::TakeSnapshot(int index, const char* path) {
    if (index < 0 || index >= TileCount() || !m_pPane->TileHasFootage(index)) return false;
    Tile& tile = *m_tiles[static_cast<size_t>(index)];
    return !tile.Ended() && tile.session->TakeSnapshot(path);
}

void CGridController::OnTileSelected(int index) {
    for (int i = 0; i < TileCount(); ++i) {
        Tile& tile = *m_tiles[static_cast<size_t>(i)];
        if (tile.session) tile.session->SetSoundMuted(i != index);
    }
    if (index >= 0 && index < TileCount()) HearInStep(*m_tiles[static_cast<size_t>(index)]);
    TellSelectedFile();
}

// A silent tile's pictures followed another tile's sound; now that its own is heard, they follow
// that. When the two were more than a picture or two apart, a seek brings its sound to the grid's
// moment rather than the grid sliding to its sound.
void CGridController::HearInStep(Tile& tile) {
    if (!tile.session || tile.toldLeadMs == 0) return;
    const bool apart = std::llabs(tile.toldLeadMs) > 2 * tile.pictureIntervalMs;
    tile.session->SetPictureLeadMs(0);
    tile.toldLeadMs = 0;
    tile.pacedToReference = false;
    if (apart && m_bPlaying && tile.running && tile.pendingSeekMs < 0) SendToGridMoment(tile, m_nPositionMs);
}

void CGridController::TellSelectedFile() {
    if (m_onSelectedFile && IsOpen()) m_onSelectedFile(TileFile(SelectedTile()));
}

void CGridController::Anchor(int64_t gridMs, uint64_t nowMs) {
    m_nAnchorMs = std::clamp<int64_t>(gridMs, 0, m_line.lengthMs);
    m_nAnchorTickMs = nowMs;
}

int64_t CGridController::WallMomentAt(uint64_t nowMs) const {
    if (!m_bPlaying) return m_nAnchorMs;
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(m_nSpeed);
    const auto elapsed = static_cast<int64_t>(nowMs - m_nAnchorTickMs);
    return m_nAnchorMs + elapsed * speed.numerator / speed.denominator;
}

// The reference tile's moment, once one has played a while; the wall clock's before that.
int64_t CGridController::GridMomentNow(uint64_t nowMs) {
    if (m_bSettling && m_bAwaitingLanding && nowMs < m_nSettleEndMs) {
        const Tile* first = nullptr;
        if (!AwaitsLanding(&first)) {
            m_bAwaitingLanding = false;
            if (first) Anchor(first->GridMomentHeard(), nowMs);
        } else if (m_bPlaying) {
            Anchor(m_nAnchorMs, nowMs);
            return m_nAnchorMs;
        }
    }
    if (m_bSettling && (nowMs >= m_nSettleEndMs || EveryTileLanded(WallMomentAt(nowMs)))) m_bSettling = false;
    if (!m_bSettling) {
        if (Tile* reference = ReferenceTile(nowMs)) {
            Anchor(reference->GridMomentShown(), nowMs);
            return m_nAnchorMs;
        }
    }
    return WallMomentAt(nowMs);
}

// Every tile in a gap of its run: the grid goes on from the next footage of any, where that tile
// starts and the grid waits for its first picture (StartTile).
int64_t CGridController::PassSharedGap(int64_t gridMs, uint64_t nowMs) {
    std::vector<std::vector<GridTileSpan>> runs;
    for (const auto& tile : m_tiles) runs.push_back(tile->runSpans);
    const int64_t nextMs = PastSharedGap(runs, gridMs, m_line.lengthMs);
    if (nextMs == gridMs) return gridMs;
    OutputDebugFormat("grid: no footage from %lld ms, on at %lld ms\n", static_cast<long long>(gridMs),
                      static_cast<long long>(nextMs));
    Anchor(nextMs, nowMs);
    return nextMs;
}

CGridController::Tile* CGridController::ReferenceTile(uint64_t nowMs) {
    const auto leads = [&](const Tile& tile) {
        return tile.running && !tile.Ended() && tile.pendingSeekMs < 0 && nowMs - tile.runningSinceMs >= kReferenceAfterMs;
    };
    const int selected = SelectedTile();
    if (selected < TileCount() && leads(*m_tiles[static_cast<size_t>(selected)]))
        return m_tiles[static_cast<size_t>(selected)].get();
    for (auto& tile : m_tiles)
        if (leads(*tile)) return tile.get();
    return nullptr;
}

// After a seek the grid waits at its moment until a tile has landed there and moves on from its
// landing picture: a wall clock running from the seek itself would be ahead by the time the
// decoders take to land and the sound to start, and every tile would be sent after it again. The
// grid then runs from that tile's moment. Tiles without footage there are not waited for.
bool CGridController::AwaitsLanding(const Tile** underWay) const {
    bool awaited = false;
    for (const auto& tile : m_tiles) {
        if (!tile->session || tile->Ended() || !tile->Span().HasFootageAt(m_nAnchorMs)) continue;
        if (tile->pendingSeekMs < 0 && tile->seekShown && tile->shownMs.load() > tile->landedOnMs) {
            *underWay = tile.get();
            return false;
        }
        awaited = true;
    }
    return awaited;
}

bool CGridController::EveryTileLanded(int64_t gridMs) const {
    for (const auto& tile : m_tiles) {
        if (tile->Ended() || !tile->Span().HasFootageAt(gridMs)) continue;
        if (tile->pendingSeekMs >= 0 || std::llabs(tile->GridMomentShown() - gridMs) > kLandedWithinMs) return false;
    }
    return true;
}

// One look at every tile: who has footage now, who must start, wait or go back to its place.
void CGridController::Look() {
    if (!IsOpen()) return;
    const uint64_t now = TickMs64();
    int64_t gridMs = std::clamp<int64_t>(GridMomentNow(now), 0, m_line.lengthMs);
    if (m_bPlaying) gridMs = PassSharedGap(gridMs, now);
    m_nPositionMs = gridMs;
    for (auto& tile : m_tiles) {
        KeepTileInStep(*tile, gridMs, now);
        WatchPictureDrops(*tile, gridMs, now);
    }
    for (int i = 0; i < TileCount(); ++i) {
        ShowTile(i, *m_tiles[static_cast<size_t>(i)], gridMs);
        TellShownSize(i, *m_tiles[static_cast<size_t>(i)]);
    }
    NoteSkew(gridMs, now);
    if (m_bPlaying && gridMs >= m_line.lengthMs && !m_bEndReported) {
        m_bEndReported = true;
        if (m_onEnd) QTimer::singleShot(0, this, [this] { if (m_onEnd) m_onEnd(); });
    }
}

void CGridController::KeepTileInStep(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    FollowRun(tile, gridMs);
    const bool footage = tile.Span().HasFootageAt(gridMs);
    if (!footage) {
        HoldTile(tile);
        return;
    }
    if (tile.Ended()) {
        // Its file ended before the grid says it should (a short last stretch): black until a seek.
        if (tile.running) HoldTile(tile);
        return;
    }
    if (m_bPlaying && !tile.running) StartTile(tile, gridMs, nowMs);
    // A session takes seeks once its clock runs: one that never played plays until it does, and
    // is held again at the picture the seek lands on.
    if (!m_bPlaying && tile.pendingSeekMs >= 0 && tile.shownMs < 0 && !tile.primed) {
        tile.session->Play();
        tile.primed = true;
    }
    if (tile.pendingSeekMs >= 0 && tile.session->SeekTo(tile.pendingSeekMs)) {
        if (!m_bPlaying && tile.primed) {
            tile.session->Pause();
            tile.session->StepFrame();
        }
        tile.primed = false;
        OutputDebugFormat("grid: %s seeks to %lld ms\n", QFile::encodeName(tile.Path()).constData(),
                          static_cast<long long>(tile.pendingSeekMs));
        tile.seekTakenAtMs = nowMs;
        tile.seekTargetMs = tile.pendingSeekMs;
        tile.seekShown = false;
        tile.pendingSeekMs = -1;
        tile.runningSinceMs = nowMs;
        tile.outOfStepLooks = 0;
    }
    if (!tile.seekShown && SeekHasShown(tile, nowMs)) {
        tile.seekShown = true;
        tile.seekTookMs = static_cast<int64_t>(nowMs - tile.seekTakenAtMs);
        tile.landedOnMs = tile.shownMs.load();
        OutputDebugFormat("grid: %s shows its seek's picture after %lld ms\n", QFile::encodeName(tile.Path()).constData(),
                          static_cast<long long>(tile.seekTookMs));
    }
    AimAtReference(tile, nowMs);
    if (m_bPlaying && !m_bSettling && tile.pendingSeekMs < 0) KeepInPlace(tile, gridMs, nowMs);
}

// The tile whose sound the others follow: the grid's reference, or before one has played long
// enough to be that (just after a start or a seek), the selected tile once it has landed.
const CGridController::Tile* CGridController::PaceReference(uint64_t nowMs) {
    if (const Tile* reference = ReferenceTile(nowMs)) return reference;
    const int selected = SelectedTile();
    if (selected >= TileCount()) return nullptr;
    const Tile& tile = *m_tiles[static_cast<size_t>(selected)];
    const bool landed = tile.running && !tile.Ended() && tile.seekShown && tile.pendingSeekMs < 0;
    return landed ? &tile : nullptr;
}

// Every tile's session paces its pictures by its own sound, which started when that session did: a
// moment before or after the reference tile's. Tiles would stay that moment apart; a seek to close
// it lands off by as much again. The distance between the two sounds is known to the millisecond,
// so the tile's pictures are aimed at the reference's sound instead, and the session closes the
// distance by its pace. The reference, the one tile heard when it is the selected one, keeps to
// its own sound.
void CGridController::AimAtReference(Tile& tile, uint64_t nowMs) {
    const Tile* reference = PaceReference(nowMs);
    // The tile heard shows its pictures with its own sound; it is sent to its place by a seek.
    const bool heard = tile.index == SelectedTile();
    const bool aimable = reference && (reference == &tile || !heard) && m_bPlaying && m_nSpeed == 0 && tile.running &&
                         tile.seekShown && tile.pendingSeekMs < 0;
    const int64_t own = aimable ? tile.HeardMs() : -1;
    const int64_t followed = aimable ? reference->PaceMs() : -1;
    const bool clocksKnown = own >= 0 && followed >= 0;
    // The reference itself keeps to its own sound, which the grid's clock follows.
    const int64_t leadMs =
        clocksKnown && reference != &tile ? reference->Span().offsetMs + followed - (tile.Span().offsetMs + own) : 0;
    tile.pacedToReference = clocksKnown && std::llabs(leadMs) <= kLongestPaceLeadMs;
    const int64_t toldMs = tile.pacedToReference ? leadMs : 0;
    if (std::llabs(toldMs - tile.toldLeadMs) > kLeadStepMs) {
        OutputDebugFormat("grid: %s aims its pictures %lld ms off its sound (its sound at %lld ms, the reference's at %lld ms)\n",
                          QFile::encodeName(tile.Path()).constData(), static_cast<long long>(toldMs),
                          static_cast<long long>(own), static_cast<long long>(followed));
        tile.session->SetPictureLeadMs(toldMs);
        tile.toldLeadMs = toldMs;
    }
}

// A tile whose footage begins now starts from where the grid is, not from where it stood. When no
// tile plays to carry the grid (at the start, or out of a gap every camera shares), the grid waits
// for this one's first picture, as after a seek.
void CGridController::StartTile(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    const bool carried = ReferenceTile(nowMs) != nullptr;
    tile.session->Play();
    tile.running = true;
    tile.runningSinceMs = nowMs;
    tile.outOfStepLooks = 0;
    const int64_t wanted = tile.Span().FilePositionAt(gridMs);
    if (TileOutOfStep(tile.Span(), tile.GridMomentShown() - tile.Span().offsetMs, gridMs, tile.pictureIntervalMs)) {
        tile.pendingSeekMs = wanted;
    } else if (!carried) {
        tile.seekTakenAtMs = nowMs;
        tile.seekTargetMs = wanted;
        tile.seekShown = false;
        tile.landedOnMs = -1;
    }
    if (!carried) {
        Anchor(gridMs, nowMs);
        m_bSettling = true;
        m_bAwaitingLanding = true;
        m_nSettleEndMs = nowMs + kLongestSettleMs;
    }
}

void CGridController::HoldTile(Tile& tile) {
    if (tile.running && tile.session) tile.session->Pause();
    tile.running = false;
}

// Whether the tile shows its last seek's target or what followed it; pictures from the old place
// may still come for a while after the seek was taken. A seek that never shows is given up on.
bool CGridController::SeekHasShown(const Tile& tile, uint64_t nowMs) const {
    const auto elapsedMs = static_cast<int64_t>(nowMs - tile.seekTakenAtMs);
    if (elapsedMs >= static_cast<int64_t>(kLongestSettleMs)) return true;
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(m_nSpeed);
    const int64_t shown = tile.shownMs.load();
    return shown >= 0 && shown >= tile.seekTargetMs - tile.pictureIntervalMs &&
           shown <= tile.seekTargetMs + elapsedMs * speed.numerator / speed.denominator + tile.pictureIntervalMs;
}

// A tile is judged once its last seek has shown its picture: until then it shows the old place.
void CGridController::KeepInPlace(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    if (!tile.running || !tile.seekShown) return;
    if (!TileOutOfStep(tile.Span(), tile.GridMomentShown() - tile.Span().offsetMs, gridMs, tile.pictureIntervalMs)) {
        tile.outOfStepLooks = 0;
        return;
    }
    // A tile pacing to the reference's sound closes in by itself; so will one near enough whose
    // sound has not been heard since it landed, once it is (on a busy machine that takes a while,
    // and another seek would only start the wait again).
    const int64_t offMs = tile.GridMomentShown() - gridMs;
    const bool awaitsItsSound = tile.HeardMs() < 0 && nowMs - tile.runningSinceMs < kSoundAfterSeekMs &&
                                std::llabs(offMs) <= kLongestPaceLeadMs;
    const int looksAllowed = tile.pacedToReference || awaitsItsSound ? kOutOfStepLooksWhilePacing : kOutOfStepLooks;
    if (++tile.outOfStepLooks < looksAllowed) return;
    OutputDebugFormat("grid: %s is at %lld ms, the grid at %lld ms: sent back to its place\n",
                      QFile::encodeName(tile.Path()).constData(), static_cast<long long>(tile.GridMomentShown()),
                      static_cast<long long>(gridMs));
    SendToGridMoment(tile, gridMs);
    // It could not keep up: the pictures up to its place are lost.
    tile.dropping = true;
    ++tile.sentBack;
}

// Aimed where the grid will be when the seek shows its picture, or the tile would land behind.
void CGridController::SendToGridMoment(Tile& tile, int64_t gridMs) {
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(m_nSpeed);
    const int64_t leadMs = std::min(tile.seekTookMs, kLongestLeadMs) * speed.numerator / speed.denominator;
    tile.pendingSeekMs = std::clamp<int64_t>(tile.Span().FilePositionAt(gridMs + leadMs), 0, tile.Span().durationMs);
    tile.outOfStepLooks = 0;
}

// A tile shows its pictures small: its session may decode them with less care.
void CGridController::TellShownSize(int index, Tile& tile) {
    if (!tile.session || m_bFullDecode) return;
    const Point size = m_pPane->TilePixelSize(index);
    if (size == tile.toldShownSize) return;
    tile.session->SetShownSize(size.x, size.y);
    tile.toldShownSize = size;
}

bool CGridController::TileSettled(const Tile& tile, uint64_t nowMs) const {
    return tile.running && !tile.Ended() && tile.pendingSeekMs < 0 && nowMs - tile.runningSinceMs >= kReferenceAfterMs;
}

// Over each stretch a tile plays in step at normal speed, the pictures it showed against those its
// file holds for the stretch; short of them, the tile says it drops pictures until a stretch is whole.
void CGridController::WatchPictureDrops(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    const bool watchable =
        m_bPlaying && m_nSpeed == 0 && !m_bSettling && tile.Span().HasFootageAt(gridMs) && TileSettled(tile, nowMs);
    if (!watchable) {
        tile.watchFromGridMs = -1;
        return;
    }
    const int64_t shown = tile.picturesShown.load();
    const int64_t stretchMs = gridMs - tile.watchFromGridMs;
    if (tile.watchFromGridMs >= 0 && stretchMs < kDropWatchMs) return;
    if (tile.watchFromGridMs >= 0) {
        const int64_t held = stretchMs / std::max<int64_t>(1, tile.pictureIntervalMs);
        tile.picturesHeld += held;
        tile.dropping = PicturesDropped(shown - tile.watchFromShown, held);
    }
    tile.watchFromGridMs = gridMs;
    tile.watchFromShown = shown;
}

// For the figures: only the tiles that have played in step a while, away from starts and seeks.
void CGridController::CountSkewOfSettledTiles(int64_t gridMs, uint64_t nowMs) {
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    int64_t intervalMs = 0;
    int settled = 0;
    for (const auto& tile : m_tiles) {
        if (!tile->Span().HasFootageAt(gridMs) || !TileSettled(*tile, nowMs)) continue;
        ++settled;
        earliest = std::min(earliest, tile->GridMomentShown());
        latest = std::max(latest, tile->GridMomentShown());
        intervalMs = std::max(intervalMs, tile->pictureIntervalMs);
    }
    if (settled < 2) return;
    m_figures.largestSkewMs = std::max(m_figures.largestSkewMs, latest - earliest);
    ++m_figures.skewLooks;
    if (latest - earliest > intervalMs) ++m_figures.skewLooksBeyondInterval;
    if (latest - earliest > 2 * intervalMs) ++m_figures.skewLooksBeyondTwoIntervals;
}

void CGridController::KeepFiguresOfTiles() {
    if (m_tiles.empty()) return;
    m_figures.picturesShown.clear();
    m_figures.picturesHeld.clear();
    m_figures.sentBack.clear();
    for (const auto& tile : m_tiles) {
        m_figures.picturesShown.push_back(tile->picturesShown.load());
        m_figures.picturesHeld.push_back(tile->picturesHeld);
        m_figures.sentBack.push_back(tile->sentBack);
    }
}

void CGridController::ReportFigures(std::FILE* out) {
    KeepFiguresOfTiles();
    if (m_figures.picturesShown.empty()) return;
    const auto printRow = [out](const char* name, const auto& values) {
        std::fprintf(out, "%s:", name);
        for (const auto value : values) std::fprintf(out, " %lld", static_cast<long long>(value));
        std::fprintf(out, "\n");
    };
    printRow("grid_tile_pictures_shown", m_figures.picturesShown);
    printRow("grid_tile_pictures_held", m_figures.picturesHeld);
    printRow("grid_tile_sent_back", m_figures.sentBack);
    std::fprintf(out,
                 "grid_skew_largest_ms: %lld\ngrid_skew_looks: %d\ngrid_skew_looks_beyond_interval: %d\n"
                 "grid_skew_looks_beyond_two_intervals: %d\n",
                 static_cast<long long>(m_figures.largestSkewMs), m_figures.skewLooks, m_figures.skewLooksBeyondInterval,
                 m_figures.skewLooksBeyondTwoIntervals);
    std::fflush(out);
}

void CGridController::ShowTile(int index, const Tile& tile, int64_t gridMs) {
    const bool footage = tile.Span().HasFootageAt(gridMs) && !tile.Ended();
    m_pPane->SetTileFootage(index, footage);
    m_pPane->SetTileDropping(index, footage && tile.dropping);
    const QString clockText =
        footage ? QString::fromStdString(FormatClockAt(tile.File().clock, tile.GridMomentShown() - tile.Span().offsetMs, ClockZone::Local))
                : QString();
    m_pPane->SetTileLabel(index, GridTileLabel(QFileInfo(tile.Path()).fileName(), clockText));
}

void CGridController::NoteSkew(int64_t gridMs, uint64_t nowMs) {
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    for (const auto& tile : m_tiles) {
        if (!tile->running || tile->Ended() || tile->pendingSeekMs >= 0 || !tile->Span().HasFootageAt(gridMs)) continue;
        earliest = std::min(earliest, tile->GridMomentShown());
        latest = std::max(latest, tile->GridMomentShown());
    }
    if (m_bPlaying && !m_bSettling) CountSkewOfSettledTiles(gridMs, nowMs);
    const int64_t skewMs = earliest <= latest ? latest - earliest : 0;
    if (skewMs != m_nLastSkewMs) OutputDebugFormat("grid: skew %lld ms at %lld ms\n", static_cast<long long>(skewMs), static_cast<long long>(gridMs));
    m_nLastSkewMs = skewMs;
}

RecordedClock CGridController::GetRecordedClock() const {
    const int selected = SelectedTile();
    if (selected < 0 || selected >= TileCount()) return m_line.start;
    const Tile& tile = *m_tiles[static_cast<size_t>(selected)];
    const RecordedClock& own = tile.File().clock;
    if (!own.IsKnown() || own.kind != m_line.start.kind || tile.runSpans.empty()) return m_line.start;
    return RecordedClock{own.kind, own.startMs - tile.Span().offsetMs};
}

std::vector<LineFile> CGridController::FilesOnLine() const {
    std::vector<LineFile> files;
    for (const std::unique_ptr<Tile>& tile : m_tiles) {
        for (size_t i = 0; i < tile->run.size() && i < tile->runSpans.size(); ++i) {
            const CameraFile& file = tile->run[i];
            files.push_back({QFileInfo(file.path).absoluteFilePath(), tile->index, tile->runSpans[i].offsetMs,
                             tile->runSpans[i].durationMs, file.clock});
        }
    }
    return files;
}

QString CGridController::SnapshotFolder(int camera) const {
    const QString file = TileFile(camera);
    return file.isEmpty() ? QString() : FolderOfPath(file);
}
