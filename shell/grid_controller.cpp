#include "shell/grid_controller.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "engine/debug_output.h"
#include "panels/grid_layout.h"
#include "panels/path_rules.h"
#include "platform/sync.h"

using namespace platform;

namespace {

constexpr int kLookIntervalMs = 50;

}  // namespace

struct CGridController::Tile {
    Tile(int index, std::vector<CameraFile> run) : camera(index, std::move(run)) {}

    CCameraTile camera;  // its files and the session playing one
    // What the grid's rules go by: what the session was last seen doing, and what the grid keeps of
    // the tile.
    TileState state;

    void Observe() { camera.Observe(state); }
};

CGridController::CGridController(CWnd& videoPane) : m_videoPane(videoPane) {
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
    LayLine();
    m_bEndReported = false;
    m_grid.playing = true;
    m_grid = Anchored(m_grid, 0, TickMs64());
    Look();
    m_lookTimer.start();
    return true;
}

// A grid of the cameras, each with the first file of its run opened in its tile; the paths that
// failed (and the grid closed again), or none.
QStringList CGridController::OpenTiles(const std::vector<std::vector<CameraFile>>& cameras, QStringList* failures) {
    Close();
    m_figures.Start(static_cast<int>(cameras.size()));
    m_pPane = std::make_unique<CGridPane>([this](int index) { OnTileSelected(index); });
    QStringList failed;
    if (!m_pPane->Create(m_videoPane, static_cast<int>(cameras.size()))) {
        for (const auto& run : cameras) failed << run.front().path;
        Close();
        return failed;
    }
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i) {
        auto tile = std::make_unique<Tile>(i, cameras[static_cast<size_t>(i)]);
        OpenRunFile(*tile, 0);
        if (!tile->camera.Session()) {
            failed.append(tile->camera.Path());
            if (failures) failures->append(QString::fromStdString(tile->camera.OpenError()));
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
        for (const CameraFile& file : tile->camera.Run()) files.push_back({file.clock, file.durationMs});
    m_line = LayGridLine(files);
    m_nLengthMs = m_line.lengthMs;
    m_grid.lengthMs = m_line.lengthMs;
    size_t next = 0;
    for (auto& tile : m_tiles) {
        const size_t count = tile->camera.Run().size();
        tile->camera.LayRun({m_line.spans.begin() + static_cast<std::ptrdiff_t>(next),
                             m_line.spans.begin() + static_cast<std::ptrdiff_t>(next + count)});
        next += count;
    }
}

// The tile's session plays the file of its run at runIndex from now on.
void CGridController::OpenRunFile(Tile& tile, int runIndex) {
    tile.camera.Follow(runIndex);
    m_paneUpdates.ShowFile(*m_pPane, tile.camera.Index(), tile.camera.Path());
    if (!OpenSession(tile))
        OutputDebugFormat("grid: %s\n", tile.camera.OpenError().c_str());
}

// When the grid's moment has moved into another file of the tile's run, the session moves with it,
// to the moment's place in that file. In a gap it stays with the file it has.
void CGridController::FollowRun(Tile& tile, int64_t gridMs) {
    const int runIndex = tile.camera.FileToFollow(gridMs);
    if (runIndex < 0) return;
    OpenRunFile(tile, runIndex);
    if (tile.camera.Index() == SelectedTile()) TellSelectedFile();
    if (!tile.camera.Session()) return;
    const int64_t entryMs = EntrySeekMs(tile.camera.Span(), gridMs, m_grid.playing, tile.state.pictureIntervalMs);
    if (entryMs >= 0) tile.state.pendingSeekMs = entryMs;
}

// A session of its own for the tile, attached to the tile's window; silent unless selected.
bool CGridController::OpenSession(Tile& tile) {
    const int index = tile.camera.Index();
    TileState& state = tile.state;
    state.running = false;
    state.pendingSeekMs = -1;
    state.primed = false;
    m_paneUpdates.ForgetShownSize(index);
    // A new session starts with its pictures on its own sound, whatever the last one was told.
    state.toldLeadMs = 0;
    state.pacedToReference = false;
    state.seek.shown = true;
    const bool opened = tile.camera.OpenSession(m_pPane->TileHandle(index), index == SelectedTile(), m_grid.speedCode);
    if (opened) {
        if (const int rate = tile.camera.Session()->GetFrameRate(); rate > 0) state.pictureIntervalMs = 1000 / rate;
    }
    tile.Observe();
    return opened;
}

void CGridController::Close() {
    m_lookTimer.stop();
    KeepFiguresOfTiles();
    // The sessions stop before the tiles they present into are destroyed.
    for (auto& tile : m_tiles) tile->camera.StopSession();
    m_tiles.clear();
    m_pPane.reset();
    m_nLengthMs = 0;
    m_nPositionMs = 0;
    m_grid.playing = false;
}

void CGridController::Play() {
    const uint64_t now = TickMs64();
    m_grid = Anchored(m_grid, GridMomentNow(now), now);
    m_grid.playing = true;
    Look();
}

// A paused grid is looked at picture by picture and snapshotted as one moment: the tiles off that
// moment are gathered to it.
void CGridController::Pause() {
    const uint64_t now = TickMs64();
    m_grid = Anchored(m_grid, GridMomentNow(now), now);
    m_grid.playing = false;
    for (auto& tile : m_tiles) {
        HoldTile(*tile);
        const TileAction gather = GatherAtPause(tile->state, m_grid.anchorMs);
        if (gather.kind == TileActionKind::Seek) SendTo(*tile, gather.targetMs);
    }
}

// The grid moves on by the shortest picture interval of its tiles; a tile with fewer pictures a
// second keeps its picture until the grid reaches its next one, so the tiles stay in step.
void CGridController::StepFrame() {
    const uint64_t now = TickMs64();
    const int64_t fromMs = GridMomentNow(now);
    const int64_t intervalMs = StepIntervalMs(States(), fromMs);
    const int64_t toMs = std::min(fromMs + intervalMs, m_line.lengthMs);
    m_grid = Anchored(m_grid, toMs, now);
    m_grid.playing = false;
    m_grid.speedCode = 0;
    for (auto& tile : m_tiles) {
        if (StepsTo(tile->state, toMs, intervalMs)) {
            tile->camera.Session()->StepFrame();
        } else {
            HoldTile(*tile);
            if (tile->camera.Session()) tile->camera.Session()->SetSpeed(0);
        }
        tile->state.running = false;
    }
}

void CGridController::StepBack() {
    const uint64_t now = TickMs64();
    const int64_t fromMs = GridMomentNow(now);
    const int64_t toMs = std::max<int64_t>(0, fromMs - StepIntervalMs(States(), fromMs));
    if (m_grid.playing) Pause();
    SetSpeed(0);
    SeekTo(toMs);
}

void CGridController::SetSpeed(int speedCode) {
    const uint64_t now = TickMs64();
    m_grid = Anchored(m_grid, GridMomentNow(now), now);
    m_grid.speedCode = speedCode;
    for (auto& tile : m_tiles)
        if (tile->camera.Session()) tile->camera.Session()->SetSpeed(speedCode);
}

bool CGridController::SeekTo(int64_t gridMs) {
    if (!IsOpen() || gridMs < 0 || gridMs > m_line.lengthMs) return false;
    const uint64_t now = TickMs64();
    m_grid = SettlingAt(m_grid, gridMs, now);
    m_bEndReported = false;
    for (int i = 0; i < TileCount(); ++i) {
        Tile& tile = *m_tiles[static_cast<size_t>(i)];
        FollowRun(tile, gridMs);
        if (!tile.camera.Span().HasFootageAt(gridMs)) {
            HoldTile(tile);
            continue;
        }
        if (tile.camera.Ended()) OpenSession(tile);
        tile.state.pendingSeekMs = tile.camera.Span().FilePositionAt(gridMs);
        tile.state.runningSinceMs = now;
    }
    Look();
    return true;
}

ActivityTimeline CGridController::SelectedTimeline() const {
    ActivityTimeline timeline;
    const int selected = SelectedTile();
    if (selected < 0 || selected >= TileCount()) return timeline;
    const Tile& tile = *m_tiles[static_cast<size_t>(selected)];
    if (tile.camera.Session() && tile.camera.Session()->IsOpened()) {
        for (TimelineSpan span : tile.camera.Session()->GetActivity().spans) {
            span.startMs += tile.camera.Span().offsetMs;
            span.endMs += tile.camera.Span().offsetMs;
            timeline.spans.push_back(span);
        }
    }
    for (const GridTileSpan& gap : RunGaps(tile.camera.RunSpans(), m_line.lengthMs))
        timeline.spans.push_back({TimelineSpanKind::Gap, gap.offsetMs, gap.EndMs()});
    timeline.walkedMs = m_line.lengthMs;
    timeline.complete = true;
    return timeline;
}

int CGridController::SelectedTile() const { return m_pPane ? m_pPane->Selected() : 0; }

CRegionDragInput* CGridController::RegionDrag(int index) { return m_pPane ? m_pPane->RegionDrag(index) : nullptr; }

void CGridController::ResetZoom(int index) {
    if (m_pPane) m_pPane->ResetZoom(index);
}

QString CGridController::TileFile(int index) const {
    if (index < 0 || index >= TileCount()) return QString();
    return m_tiles[static_cast<size_t>(index)]->camera.Path();
}

bool CGridController::PictureSize(int index, int& width, int& height) const {
    if (index < 0 || index >= TileCount() || !m_pPane->TileHasFootage(index)) return false;
    const Tile& tile = *m_tiles[static_cast<size_t>(index)];
    return !tile.camera.Ended() && tile.camera.Session()->GetPictureSize(width, height);
}

bool CGridController::TakeSnapshot(int index, const char* path, const SnapshotStamp& stamp) {
    if (index < 0 || index >= TileCount() || !m_pPane->TileHasFootage(index)) return false;
    Tile& tile = *m_tiles[static_cast<size_t>(index)];
    return !tile.camera.Ended() && tile.camera.Session()->TakeSnapshot(path, stamp);
}

void CGridController::OnTileSelected(int index) {
    for (int i = 0; i < TileCount(); ++i) {
        Tile& tile = *m_tiles[static_cast<size_t>(i)];
        if (tile.camera.Session()) tile.camera.Session()->SetSoundMuted(i != index);
    }
    if (index >= 0 && index < TileCount()) HearOwnSound(*m_tiles[static_cast<size_t>(index)]);
    TellSelectedFile();
}

// A silent tile's pictures followed another tile's sound; now that its own is heard, they follow
// that, and its sound is brought to the grid's moment when the two were apart.
void CGridController::HearOwnSound(Tile& tile) {
    if (!tile.camera.Session()) return;
    tile.Observe();
    const TileAction hear = HearInStep(tile.state, m_grid, m_nPositionMs);
    if (hear.kind == TileActionKind::Wait) return;
    tile.camera.Session()->SetPictureLeadMs(0);
    tile.state.toldLeadMs = 0;
    tile.state.pacedToReference = false;
    if (hear.kind == TileActionKind::Seek) SendTo(tile, hear.targetMs);
}

void CGridController::TellSelectedFile() {
    if (m_onSelectedFile && IsOpen()) m_onSelectedFile(TileFile(SelectedTile()));
}

std::vector<TileState> CGridController::States() const {
    std::vector<TileState> states;
    states.reserve(m_tiles.size());
    for (const auto& tile : m_tiles) states.push_back(tile->state);
    return states;
}

void CGridController::ObserveTiles() {
    for (auto& tile : m_tiles) tile->Observe();
}

int64_t CGridController::GridMomentNow(uint64_t nowMs) {
    ObserveTiles();
    const GridMoment moment = MomentNow(m_grid, States(), SelectedTile(), nowMs);
    m_grid = moment.grid;
    return moment.ms;
}

// Every tile in a gap of its run: the grid goes on from the next footage of any, where that tile
// starts and the grid waits for its first picture (StartTile).
int64_t CGridController::PassSharedGap(int64_t gridMs, uint64_t nowMs) {
    std::vector<std::vector<GridTileSpan>> runs;
    for (const auto& tile : m_tiles) runs.push_back(tile->camera.RunSpans());
    const int64_t nextMs = PastSharedGap(runs, gridMs, m_line.lengthMs);
    if (nextMs == gridMs) return gridMs;
    OutputDebugFormat("grid: no footage from %lld ms, on at %lld ms\n", static_cast<long long>(gridMs),
                      static_cast<long long>(nextMs));
    m_grid = Anchored(m_grid, nextMs, nowMs);
    return nextMs;
}

// One look at every tile: who has footage now, who must start, wait or go back to its place.
void CGridController::Look() {
    if (!IsOpen()) return;
    const uint64_t now = TickMs64();
    int64_t gridMs = std::clamp<int64_t>(GridMomentNow(now), 0, m_line.lengthMs);
    if (m_grid.playing) gridMs = PassSharedGap(gridMs, now);
    m_nPositionMs = gridMs;
    for (auto& tile : m_tiles) {
        KeepTileInStep(*tile, gridMs, now);
        WatchPictureDrops(*tile, gridMs, now);
    }
    for (const auto& tile : m_tiles) ShowTile(*tile, gridMs);
    m_figures.NoteSkew(States(), gridMs, now, m_grid.playing && !m_grid.settling);
    if (m_grid.playing && gridMs >= m_line.lengthMs && !m_bEndReported) {
        m_bEndReported = true;
        if (m_onEnd) QTimer::singleShot(0, this, [this] { if (m_onEnd) m_onEnd(); });
    }
}

void CGridController::KeepTileInStep(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    FollowRun(tile, gridMs);
    const TileAction footage = FootageAction(tile.state, m_grid, gridMs);
    if (footage.kind == TileActionKind::Pause) {
        HoldTile(tile);
        return;
    }
    if (footage.kind == TileActionKind::Play) StartTile(tile, gridMs, nowMs);
    TakePendingSeek(tile, nowMs);
    if (!tile.state.seek.shown && SeekHasShown(tile.state, m_grid.speedCode, nowMs)) NoteSeekShown(tile, nowMs);
    AimTile(tile, nowMs);
    const TilePlace place = KeepInPlace(tile.state, m_grid, gridMs, nowMs);
    tile.state.outOfStepLooks = place.outOfStepLooks;
    if (place.action.kind == TileActionKind::Seek) SendBack(tile, gridMs, place.action.targetMs);
}

// A session takes seeks once its clock runs: one that never played plays until it does, and is
// held again at the picture the seek lands on.
void CGridController::TakePendingSeek(Tile& tile, uint64_t nowMs) {
    TileState& state = tile.state;
    if (!m_grid.playing && state.pendingSeekMs >= 0 && state.shownMs < 0 && !state.primed) {
        tile.camera.Session()->Play();
        state.primed = true;
    }
    if (state.pendingSeekMs < 0 || !tile.camera.Session()->SeekTo(state.pendingSeekMs)) return;
    if (!m_grid.playing && state.primed) {
        tile.camera.Session()->Pause();
        tile.camera.Session()->StepFrame();
    }
    state.primed = false;
    OutputDebugFormat("grid: %s seeks to %lld ms\n", QFile::encodeName(tile.camera.Path()).constData(),
                      static_cast<long long>(state.pendingSeekMs));
    state.seek.takenAtMs = nowMs;
    state.seek.targetMs = state.pendingSeekMs;
    state.seek.shown = false;
    state.pendingSeekMs = -1;
    state.runningSinceMs = nowMs;
    state.outOfStepLooks = 0;
    tile.Observe();
}

void CGridController::NoteSeekShown(Tile& tile, uint64_t nowMs) {
    TileSeek& seek = tile.state.seek;
    seek.shown = true;
    seek.tookMs = static_cast<int64_t>(nowMs - seek.takenAtMs);
    seek.landedOnMs = tile.state.shownMs;
    OutputDebugFormat("grid: %s shows its seek's picture after %lld ms\n", QFile::encodeName(tile.camera.Path()).constData(),
                      static_cast<long long>(seek.tookMs));
}

// The tile's pictures aimed at the reference tile's sound, or at its own (AimAtReference).
void CGridController::AimTile(Tile& tile, uint64_t nowMs) {
    const std::vector<TileState> states = States();
    const int selected = SelectedTile();
    const int reference = PaceReference(states, selected, nowMs);
    const TileAim aim = AimAtReference(tile.state, reference >= 0 ? &states[static_cast<size_t>(reference)] : nullptr,
                                       reference == tile.camera.Index(), tile.camera.Index() == selected, m_grid);
    tile.state.pacedToReference = aim.pacedToReference;
    if (aim.action.kind != TileActionKind::Lead) return;
    OutputDebugFormat("grid: %s aims its pictures %lld ms off its sound (its sound at %lld ms, the reference's at %lld ms)\n",
                      QFile::encodeName(tile.camera.Path()).constData(), static_cast<long long>(aim.action.leadMs),
                      static_cast<long long>(aim.ownMs), static_cast<long long>(aim.followedMs));
    tile.camera.Session()->SetPictureLeadMs(aim.action.leadMs);
    tile.state.toldLeadMs = aim.action.leadMs;
}

// A tile whose footage begins now starts from where the grid is, not from where it stood. When no
// tile plays to carry the grid (at the start, or out of a gap every camera shares), the grid waits
// for this one's first picture, as after a seek.
void CGridController::StartTile(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    const bool carried = ReferenceTile(States(), SelectedTile(), nowMs) >= 0;
    tile.camera.Session()->Play();
    TileState& state = tile.state;
    state.running = true;
    state.runningSinceMs = nowMs;
    state.outOfStepLooks = 0;
    const TileAction start = StartAction(state, gridMs);
    if (start.kind == TileActionKind::Seek) {
        state.pendingSeekMs = start.targetMs;
    } else if (!carried) {
        state.seek.takenAtMs = nowMs;
        state.seek.targetMs = state.span.FilePositionAt(gridMs);
        state.seek.shown = false;
        state.seek.landedOnMs = -1;
    }
    if (!carried) m_grid = SettlingAt(m_grid, gridMs, nowMs);
}

void CGridController::HoldTile(Tile& tile) {
    if (tile.state.running && tile.camera.Session()) tile.camera.Session()->Pause();
    tile.state.running = false;
}

void CGridController::SendTo(Tile& tile, int64_t fileMs) {
    tile.state.pendingSeekMs = fileMs;
    tile.state.outOfStepLooks = 0;
}

// It could not keep up: the pictures up to its place are lost.
void CGridController::SendBack(Tile& tile, int64_t gridMs, int64_t fileMs) {
    OutputDebugFormat("grid: %s is at %lld ms, the grid at %lld ms: sent back to its place\n",
                      QFile::encodeName(tile.camera.Path()).constData(), static_cast<long long>(tile.state.GridMomentShown()),
                      static_cast<long long>(gridMs));
    SendTo(tile, fileMs);
    m_figures.NoteSentBack(tile.camera.Index());
}

// The stretches a tile plays in step at normal speed are watched for dropped pictures.
void CGridController::WatchPictureDrops(Tile& tile, int64_t gridMs, uint64_t nowMs) {
    const bool watchable = m_grid.playing && m_grid.speedCode == 0 && !m_grid.settling && tile.camera.Span().HasFootageAt(gridMs) &&
                           TileSettled(tile.state, nowMs);
    m_figures.WatchDrops(tile.camera.Index(), watchable, gridMs, tile.camera.PicturesShown(), tile.state.pictureIntervalMs);
}

void CGridController::KeepFiguresOfTiles() {
    if (m_tiles.empty()) return;
    std::vector<int64_t> picturesShown;
    for (const auto& tile : m_tiles) picturesShown.push_back(tile->camera.PicturesShown());
    m_figures.Keep(picturesShown);
}

void CGridController::ReportFigures(std::FILE* out) {
    KeepFiguresOfTiles();
    m_figures.Report(out);
}

void CGridController::ShowTile(const Tile& tile, int64_t gridMs) {
    GridTileView view;
    view.path = tile.camera.Path();
    view.footage = tile.camera.Span().HasFootageAt(gridMs) && !tile.camera.Ended();
    view.dropping = m_figures.Dropping(tile.camera.Index());
    view.clock = tile.camera.File().clock;
    view.shownMs = tile.state.GridMomentShown() - tile.camera.Span().offsetMs;
    m_paneUpdates.ShowTile(*m_pPane, tile.camera.Index(), view);
    if (tile.camera.Session()) m_paneUpdates.TellShownSize(*m_pPane, tile.camera.Index(), *tile.camera.Session());
}

RecordedClock CGridController::GetRecordedClock() const {
    const int selected = SelectedTile();
    if (selected < 0 || selected >= TileCount()) return m_line.start;
    const Tile& tile = *m_tiles[static_cast<size_t>(selected)];
    const RecordedClock& own = tile.camera.File().clock;
    if (!own.IsKnown() || own.kind != m_line.start.kind || tile.camera.RunSpans().empty()) return m_line.start;
    return RecordedClock{own.kind, own.startMs - tile.camera.Span().offsetMs};
}

std::vector<LineFile> CGridController::FilesOnLine() const {
    std::vector<LineFile> files;
    for (const std::unique_ptr<Tile>& tile : m_tiles) {
        for (size_t i = 0; i < tile->camera.Run().size() && i < tile->camera.RunSpans().size(); ++i) {
            const CameraFile& file = tile->camera.Run()[i];
            files.push_back({QFileInfo(file.path).absoluteFilePath(), tile->camera.Index(), tile->camera.RunSpans()[i].offsetMs,
                             tile->camera.RunSpans()[i].durationMs, file.clock});
        }
    }
    return files;
}

QString CGridController::SnapshotFolder(int camera) const {
    const QString file = TileFile(camera);
    return file.isEmpty() ? QString() : FolderOfPath(file);
}
