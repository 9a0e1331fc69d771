#include "shell/grid_rules.h"

#include <algorithm>
#include <cstdlib>

#include "engine/playback_speed.h"

namespace {

// A tile leads the grid once it has played this long since its start or its last seek.
constexpr uint64_t kReferenceAfterMs = 1000;
// Looks in a row a tile must be out of step before it is sent back to its place.
constexpr int kOutOfStepLooks = 3;
// The longest the wall clock carries the grid after a seek while the tiles land; a seek that has
// shown nothing by then is given up on.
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

// wallMs of the wall clock, as grid ms at the speed.
int64_t AtSpeed(int64_t wallMs, int speedCode) {
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(speedCode);
    return wallMs * speed.numerator / speed.denominator;
}

// In review a tile shows only key frames, each as the grid's moment reaches it, and so trails the
// moment by up to a group of pictures: within half a second of wall time at the speed it keeps to it.
bool WithinReviewReach(const TileState& tile, int speedCode, int64_t gridMs) {
    constexpr int64_t kReviewReachWallMs = 500;
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(speedCode);
    if (!speed.keyFramesOnly) return false;
    return std::llabs(tile.GridMomentShown() - gridMs) <= std::llabs(AtSpeed(kReviewReachWallMs, speedCode));
}

bool OutOfStepAt(const TileState& tile, int64_t gridMs) {
    return TileOutOfStep(tile.span, tile.GridMomentShown() - tile.span.offsetMs, gridMs, tile.pictureIntervalMs);
}

// Whether the tile is still to land from a seek or a start, and the grid waits for it.
bool AwaitedAt(const TileState& tile, int64_t gridMs) { return !tile.ended && tile.span.HasFootageAt(gridMs); }

// After a seek the grid waits at its moment until a tile has landed there and moves on from its
// landing picture: a wall clock running from the seek itself would be ahead by the time the
// decoders take to land and the sound to start, and every tile would be sent after it again. The
// index of the first tile under way from its landing; -1 while tiles are awaited, -2 when none is.
constexpr int kNoneAwaited = -2;
int TileUnderWay(const std::vector<TileState>& tiles, int64_t anchorMs) {
    bool awaited = false;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TileState& tile = tiles[i];
        if (!AwaitedAt(tile, anchorMs)) continue;
        if (!tile.Landing() && tile.shownMs > tile.seek.landedOnMs) return static_cast<int>(i);
        awaited = true;
    }
    return awaited ? -1 : kNoneAwaited;
}

bool EveryTileLanded(const std::vector<TileState>& tiles, int64_t gridMs) {
    for (const TileState& tile : tiles) {
        if (tile.ended || !tile.span.HasFootageAt(gridMs)) continue;
        if (tile.pendingSeekMs >= 0 || std::llabs(tile.GridMomentShown() - gridMs) > kLandedWithinMs) return false;
    }
    return true;
}

}  // namespace

int64_t TileState::HeardMs() const {
    return heardAudioMs >= 0 && shownMs >= 0 && std::llabs(heardAudioMs - shownMs) <= kLandedWithinMs ? heardAudioMs : -1;
}

int64_t TileState::PaceMs() const {
    const int64_t heard = HeardMs();
    if (shownMs < 0) return heard;
    if (heard >= 0 && std::llabs(heard - shownMs) <= kSoundWithPicturesIntervals * pictureIntervalMs) return heard;
    return shownMs + pictureIntervalMs / 2;
}

int64_t TileState::GridMomentHeard() const {
    const int64_t heard = HeardMs();
    return heard >= 0 ? span.offsetMs + heard : GridMomentShown();
}

GridState Anchored(GridState grid, int64_t gridMs, uint64_t nowMs) {
    grid.anchorMs = std::clamp<int64_t>(gridMs, 0, grid.lengthMs);
    grid.anchorTickMs = nowMs;
    return grid;
}

GridState SettlingAt(GridState grid, int64_t gridMs, uint64_t nowMs) {
    grid = Anchored(grid, gridMs, nowMs);
    grid.settling = true;
    grid.awaitingLanding = true;
    grid.settleEndMs = nowMs + kLongestSettleMs;
    return grid;
}

int64_t WallMomentAt(const GridState& grid, uint64_t nowMs) {
    if (!grid.playing) return grid.anchorMs;
    return grid.anchorMs + AtSpeed(static_cast<int64_t>(nowMs - grid.anchorTickMs), grid.speedCode);
}

bool TileSettled(const TileState& tile, uint64_t nowMs) {
    return tile.running && !tile.ended && tile.pendingSeekMs < 0 && nowMs - tile.runningSinceMs >= kReferenceAfterMs;
}

int ReferenceTile(const std::vector<TileState>& tiles, int selected, uint64_t nowMs) {
    if (selected >= 0 && selected < static_cast<int>(tiles.size()) && TileSettled(tiles[static_cast<size_t>(selected)], nowMs))
        return selected;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (TileSettled(tiles[i], nowMs)) return static_cast<int>(i);
    return -1;
}

int PaceReference(const std::vector<TileState>& tiles, int selected, uint64_t nowMs) {
    if (const int reference = ReferenceTile(tiles, selected, nowMs); reference >= 0) return reference;
    if (selected < 0 || selected >= static_cast<int>(tiles.size())) return -1;
    const TileState& tile = tiles[static_cast<size_t>(selected)];
    const bool landed = tile.running && !tile.ended && !tile.Landing();
    return landed ? selected : -1;
}

GridMoment MomentNow(const GridState& state, const std::vector<TileState>& tiles, int selected, uint64_t nowMs) {
    GridState grid = state;
    if (grid.settling && grid.awaitingLanding && nowMs < grid.settleEndMs) {
        const int underWay = TileUnderWay(tiles, grid.anchorMs);
        if (underWay != -1) {
            grid.awaitingLanding = false;
            if (underWay >= 0) grid = Anchored(grid, tiles[static_cast<size_t>(underWay)].GridMomentHeard(), nowMs);
        } else if (grid.playing) {
            grid = Anchored(grid, grid.anchorMs, nowMs);
            return {grid, grid.anchorMs};
        }
    }
    if (grid.settling && (nowMs >= grid.settleEndMs || EveryTileLanded(tiles, WallMomentAt(grid, nowMs))))
        grid.settling = false;
    if (!grid.settling) {
        if (const int reference = ReferenceTile(tiles, selected, nowMs); reference >= 0) {
            grid = Anchored(grid, tiles[static_cast<size_t>(reference)].GridMomentShown(), nowMs);
            return {grid, grid.anchorMs};
        }
    }
    return {grid, WallMomentAt(grid, nowMs)};
}

TileAction FootageAction(const TileState& tile, const GridState& grid, int64_t gridMs) {
    if (!tile.span.HasFootageAt(gridMs) || tile.ended) return TileAction::Pause();
    if (grid.playing && !tile.running) return TileAction::Play();
    return TileAction::Wait();
}

TileAction StartAction(const TileState& tile, int64_t gridMs) {
    return OutOfStepAt(tile, gridMs) ? TileAction::Seek(tile.span.FilePositionAt(gridMs)) : TileAction::Wait();
}

bool SeekHasShown(const TileState& tile, int speedCode, uint64_t nowMs) {
    const auto elapsedMs = static_cast<int64_t>(nowMs - tile.seek.takenAtMs);
    if (elapsedMs >= static_cast<int64_t>(kLongestSettleMs)) return true;
    // Backwards the pictures that follow the target lie before it.
    const int64_t goneOnMs = AtSpeed(elapsedMs, speedCode);
    return tile.shownMs >= 0 && tile.shownMs >= tile.seek.targetMs + std::min<int64_t>(goneOnMs, 0) - tile.pictureIntervalMs &&
           tile.shownMs <= tile.seek.targetMs + std::max<int64_t>(goneOnMs, 0) + tile.pictureIntervalMs;
}

TileAim AimAtReference(const TileState& tile, const TileState* reference, bool isReference, bool isHeard,
                       const GridState& grid) {
    const bool aimable = reference && (isReference || !isHeard) && grid.playing && grid.speedCode == 0 && tile.running &&
                         !tile.Landing();
    const int64_t own = aimable ? tile.HeardMs() : -1;
    const int64_t followed = aimable ? reference->PaceMs() : -1;
    const bool clocksKnown = own >= 0 && followed >= 0;
    const int64_t leadMs =
        clocksKnown && !isReference ? reference->span.offsetMs + followed - (tile.span.offsetMs + own) : 0;
    TileAim aim;
    aim.ownMs = own;
    aim.followedMs = followed;
    aim.pacedToReference = clocksKnown && std::llabs(leadMs) <= kLongestPaceLeadMs;
    const int64_t toldMs = aim.pacedToReference ? leadMs : 0;
    if (std::llabs(toldMs - tile.toldLeadMs) > kLeadStepMs) aim.action = TileAction::Lead(toldMs);
    return aim;
}

TilePlace KeepInPlace(const TileState& tile, const GridState& grid, int64_t gridMs, uint64_t nowMs) {
    if (!grid.playing || grid.settling || !tile.running || tile.Landing()) return {TileAction::Wait(), tile.outOfStepLooks};
    if (!OutOfStepAt(tile, gridMs) || WithinReviewReach(tile, grid.speedCode, gridMs)) return {TileAction::Wait(), 0};
    // A tile pacing to the reference's sound closes in by itself; so will one near enough whose
    // sound has not been heard since it landed, once it is (on a busy machine that takes a while,
    // and another seek would only start the wait again).
    const int64_t offMs = tile.GridMomentShown() - gridMs;
    const bool awaitsItsSound =
        tile.HeardMs() < 0 && nowMs - tile.runningSinceMs < kSoundAfterSeekMs && std::llabs(offMs) <= kLongestPaceLeadMs;
    const int looksAllowed = tile.pacedToReference || awaitsItsSound ? kOutOfStepLooksWhilePacing : kOutOfStepLooks;
    const int looks = tile.outOfStepLooks + 1;
    if (looks < looksAllowed) return {TileAction::Wait(), looks};
    return {TileAction::Seek(PlaceSeekMs(tile, grid.speedCode, gridMs)), 0};
}

int64_t PlaceSeekMs(const TileState& tile, int speedCode, int64_t gridMs) {
    const int64_t leadMs = AtSpeed(std::min(tile.seek.tookMs, kLongestLeadMs), speedCode);
    return std::clamp<int64_t>(tile.span.FilePositionAt(gridMs + leadMs), 0, tile.span.durationMs);
}

TileAction GatherAtPause(const TileState& tile, int64_t anchorMs) {
    if (tile.ended || !tile.span.HasFootageAt(anchorMs)) return TileAction::Wait();
    if (!tile.Landing() && !OutOfStepAt(tile, anchorMs)) return TileAction::Wait();
    return TileAction::Seek(std::clamp<int64_t>(tile.span.FilePositionAt(anchorMs), 0, tile.span.durationMs));
}

TileAction HearInStep(const TileState& tile, const GridState& grid, int64_t gridMs) {
    if (tile.toldLeadMs == 0) return TileAction::Wait();
    const bool apart = std::llabs(tile.toldLeadMs) > 2 * tile.pictureIntervalMs;
    if (apart && grid.playing && tile.running && tile.pendingSeekMs < 0)
        return TileAction::Seek(PlaceSeekMs(tile, grid.speedCode, gridMs));
    return TileAction::Lead(0);
}

int64_t StepIntervalMs(const std::vector<TileState>& tiles, int64_t fromMs) {
    int64_t intervalMs = INT64_MAX;
    for (const TileState& tile : tiles)
        if (!tile.ended && tile.span.HasFootageAt(fromMs)) intervalMs = std::min(intervalMs, tile.pictureIntervalMs);
    return intervalMs == INT64_MAX ? kDefaultPictureIntervalMs : intervalMs;
}

bool StepsTo(const TileState& tile, int64_t toMs, int64_t stepMs) {
    return !tile.ended && tile.span.HasFootageAt(toMs) && tile.GridMomentShown() + tile.pictureIntervalMs <= toMs + stepMs / 2;
}

int64_t EntrySeekMs(const GridTileSpan& span, int64_t gridMs, bool playing, int64_t pictureIntervalMs) {
    const int64_t positionMs = std::max<int64_t>(0, span.FilePositionAt(gridMs));
    return !playing || positionMs > 2 * pictureIntervalMs ? positionMs : -1;
}
