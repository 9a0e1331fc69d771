#pragma once
// The camera grid's rules for keeping its tiles in step (grid_controller.h tells how they work
// together), as functions of plain values: each tile's state and the grid's as last seen, and the
// time now. The controller reads these values from its sessions, asks the rules what the grid's
// moment is and what each tile does next, and does it. Pure functions of their inputs: any thread.

#include <cstdint>
#include <vector>

#include "shell/grid_clock.h"

inline constexpr int64_t kDefaultPictureIntervalMs = 40;

// What a tile does next to its session.
enum class TileActionKind {
    Wait,   // nothing: it goes on as it is, or waits for its last order to show
    Seek,   // to targetMs of its file
    Play,   // start playing with the grid
    Pause,  // hold where it is
    Lead,   // aim its pictures leadMs ahead of its own sound (0: on its own sound)
};

struct TileAction {
    TileActionKind kind = TileActionKind::Wait;
    int64_t targetMs = 0;  // Seek: the file position
    int64_t leadMs = 0;    // Lead

    static TileAction Wait() { return {}; }
    static TileAction Seek(int64_t fileMs) { return {TileActionKind::Seek, fileMs, 0}; }
    static TileAction Play() { return {TileActionKind::Play, 0, 0}; }
    static TileAction Pause() { return {TileActionKind::Pause, 0, 0}; }
    static TileAction Lead(int64_t leadMs) { return {TileActionKind::Lead, 0, leadMs}; }
    bool operator==(const TileAction&) const = default;
};

// A tile's last seek: when its session took it, its target (file ms), whether a picture from there
// has been shown, how long that took, and the first picture it showed (file ms).
struct TileSeek {
    uint64_t takenAtMs = 0;
    int64_t targetMs = 0;
    bool shown = true;
    int64_t tookMs = 0;
    int64_t landedOnMs = -1;
};

struct TileState {
    GridTileSpan span;  // where the file it plays lies on the grid's line
    int64_t pictureIntervalMs = kDefaultPictureIntervalMs;

    // What its session was seen doing, file ms.
    bool ended = true;          // no session, or its file has ended
    int64_t shownMs = -1;       // the last picture handed to the tile; -1 before the first
    int64_t positionMs = 0;     // the session's position, ahead of the pictures by the sound written
    int64_t heardAudioMs = -1;  // the sound last heard from it; -1 while none is

    // What the grid keeps of it.
    bool running = false;         // playing with the grid
    uint64_t runningSinceMs = 0;  // since its start or its last seek
    int64_t pendingSeekMs = -1;   // a file position still to be taken by the session
    int outOfStepLooks = 0;
    TileSeek seek;
    // Its pictures follow the reference tile's heard sound, near enough to close in by their pace;
    // the lead its session was last told.
    bool pacedToReference = false;
    int64_t toldLeadMs = 0;
    bool primed = false;  // played, while the grid is paused, until it takes its seek

    bool Landing() const { return pendingSeekMs >= 0 || !seek.shown; }
    // What the tile shows, on the grid's line: its last picture's moment. The session's position
    // runs ahead of that by the sound it has written and not yet played.
    int64_t GridMomentShown() const { return span.offsetMs + (shownMs >= 0 ? shownMs : positionMs); }
    // The file position of the sound heard from the tile, which its pictures follow; -1 while none
    // is, or while what the output says was last heard lies far from the pictures, as just after a
    // seek, before the sound from the new place is written.
    int64_t HeardMs() const;
    // What the tile's pictures are paced by: its sound, or while that is not heard or not with the
    // pictures, the pictures' own pace: the last one shown, half a picture on, as the moment between
    // two pictures is not known closer than that. Sound and pictures part when the sound started
    // late, or stalled on a busy machine while the pictures went on by the clock: the others follow
    // what this tile shows, not a sound that has fallen behind it.
    int64_t PaceMs() const;
    // The moment of that sound: the pictures may still be catching up with it just after a start.
    // The picture's moment while none is heard.
    int64_t GridMomentHeard() const;
};

struct GridState {
    bool playing = false;
    int speedCode = 0;  // as CPlayerCore's
    int64_t lengthMs = 0;
    // The grid's moment at anchorTickMs; the wall clock carries it on at the speed from there.
    int64_t anchorMs = 0;
    uint64_t anchorTickMs = 0;
    // After a seek the tiles are landing: the wall clock carries the grid until they have, or until
    // settleEndMs.
    bool settling = false;
    // Until a tile is under way from where a seek or a start put it, the grid waits there.
    bool awaitingLanding = false;
    uint64_t settleEndMs = 0;
};

// The grid's moment set to gridMs (within its length) at nowMs.
GridState Anchored(GridState grid, int64_t gridMs, uint64_t nowMs);
// After a seek to gridMs, or a start with no tile to carry the grid: it waits there for a tile to
// land, and is carried by the wall clock until every tile has.
GridState SettlingAt(GridState grid, int64_t gridMs, uint64_t nowMs);
// The wall clock's moment: the anchor carried on at the speed while playing.
int64_t WallMomentAt(const GridState& grid, uint64_t nowMs);

// Whether the tile has played in step a while since its start or last seek, and may lead the grid.
bool TileSettled(const TileState& tile, uint64_t nowMs);
// The tile whose moment is the grid's: the selected one when it is settled, or else the first
// settled one; -1 when none is.
int ReferenceTile(const std::vector<TileState>& tiles, int selected, uint64_t nowMs);
// The tile whose sound the others follow: the reference, or before one has played long enough to
// be that (just after a start or a seek), the selected tile once it has landed; -1 when none.
int PaceReference(const std::vector<TileState>& tiles, int selected, uint64_t nowMs);

struct GridMoment {
    GridState grid;  // the grid's state after the look, re-anchored where the moment came from
    int64_t ms = 0;
};
// The grid's moment at nowMs: the reference tile's once one has played a while; the wall clock's
// before that, and while the tiles land from a seek, the seek's moment until one of them is under
// way from there.
GridMoment MomentNow(const GridState& grid, const std::vector<TileState>& tiles, int selected, uint64_t nowMs);

// Whether the tile plays with the grid at gridMs: Pause when it has no footage there or its file
// has ended (black until a seek), Play when the grid plays and it does not yet, Wait otherwise.
TileAction FootageAction(const TileState& tile, const GridState& grid, int64_t gridMs);
// A tile starting to play with the grid starts from where the grid is, not from where it stood:
// Seek when it stands out of step, Wait when it is in place.
TileAction StartAction(const TileState& tile, int64_t gridMs);
// Whether the tile shows its last seek's target or what followed it; pictures from the old place
// may still come for a while after the seek was taken. A seek that never shows is given up on.
bool SeekHasShown(const TileState& tile, int speedCode, uint64_t nowMs);

struct TileAim {
    TileAction action;  // Lead when the session must be told a new lead, Wait otherwise
    bool pacedToReference = false;
    // The sounds it was aimed by, file ms of the tile's and of the reference's; -1 when not aimed.
    int64_t ownMs = -1;
    int64_t followedMs = -1;
};
// Every tile's session paces its pictures by its own sound, which started a moment before or after
// the reference tile's. The distance between the two sounds is known to the millisecond, so a
// silent tile's pictures are aimed at the reference's sound (when within kLongestPaceLeadMs), and
// the session closes the distance by its pace. The reference, and the tile heard, keep to their own
// sound. reference is null when there is none.
TileAim AimAtReference(const TileState& tile, const TileState* reference, bool isReference, bool isHeard,
                       const GridState& grid);

struct TilePlace {
    TileAction action;  // Seek when the tile is sent back to its place
    int outOfStepLooks = 0;
};
// A playing tile more than two picture intervals off the grid's moment for several looks in a row
// is sent to that moment by a seek: a slow tile loses pictures, not its place. One pacing to the
// reference's sound, or still to hear its own sound since it landed, is given longer to close in.
// A tile is judged once its last seek has shown its picture: until then it shows the old place.
TilePlace KeepInPlace(const TileState& tile, const GridState& grid, int64_t gridMs, uint64_t nowMs);
// Where a tile sent to the grid's moment seeks: aimed where the grid will be when the seek shows its
// picture, by as long as its last seek took (a second at most), or it would land behind.
int64_t PlaceSeekMs(const TileState& tile, int speedCode, int64_t gridMs);
// A paused grid is looked at picture by picture and snapshotted as one moment: a tile that stops off
// that moment, still landing from a seek aimed ahead or not yet closed in, is sent to it.
TileAction GatherAtPause(const TileState& tile, int64_t anchorMs);
// The tile's own sound is heard from now on, and its pictures follow it again: Wait when they did
// already, Lead 0 when they followed the reference's, and a Seek to the grid's moment (with its
// pictures on its own sound) when the two sounds were more than two pictures apart, so that its
// sound comes to the grid's moment rather than the grid sliding to its sound.
TileAction HearInStep(const TileState& tile, const GridState& grid, int64_t gridMs);

// A step moves the grid on by the shortest picture interval of its tiles with footage.
int64_t StepIntervalMs(const std::vector<TileState>& tiles, int64_t fromMs);
// Whether the tile shows its next picture on a step to toMs: a tile with fewer pictures a second
// keeps its picture until the grid reaches its next one.
bool StepsTo(const TileState& tile, int64_t toMs, int64_t stepMs);
// A file a tile enters as the grid's moment reaches it plays from its start; one entered in its
// middle (or while the grid is paused) seeks there: the file position, or -1 for none.
int64_t EntrySeekMs(const GridTileSpan& span, int64_t gridMs, bool playing, int64_t pictureIntervalMs);
