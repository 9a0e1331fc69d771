#pragma once
// The command ids the panes post to the main panel as WM_COMMAND (wParam = id, lParam = 0).
// The control bar's ids 1 to 11 and the playlist pane's 19 are relayed by their pane; the
// status bar's and the video pane's reach the main panel through the pre-translation walk.
// The end-of-file notification (65) comes from the playback session and is defined there.

#include "platform/qt/win_defs.h"

// Control bar.
constexpr platform::UINT ID_TOGGLE_PLAYLIST = 1;
constexpr platform::UINT ID_OPEN_FILE = 2;
constexpr platform::UINT ID_STOP = 3;
constexpr platform::UINT ID_SLOWER = 4;
constexpr platform::UINT ID_PLAY_PAUSE = 5;
constexpr platform::UINT ID_FASTER = 6;
constexpr platform::UINT ID_FRAME_STEP = 7;
constexpr platform::UINT ID_MUTE = 8;
constexpr platform::UINT ID_VOLUME = 9;
constexpr platform::UINT ID_SEEK = 10;
constexpr platform::UINT ID_CONVERT = 11;
constexpr platform::UINT kFirstControlBarCommand = ID_TOGGLE_PLAYLIST;
constexpr platform::UINT kLastControlBarCommand = ID_CONVERT;

// Playlist pane.
constexpr platform::UINT ID_PLAYLIST_ADD_FOLDER = 17;
constexpr platform::UINT ID_PLAYLIST_DELETE = 18;
constexpr platform::UINT ID_PLAYLIST_PLAY = 19;
// A key only, posted to the main panel: the selected entries played together.
constexpr platform::UINT ID_PLAYLIST_PLAY_SELECTED = 20;
// A key only: the file playing goes on through its camera's other files in its folder.
constexpr platform::UINT ID_PLAY_CAMERA_RUN = 21;
// Keys only: review one rung slower or faster (key frames, 8 to 64 times either way), and a
// picture back.
constexpr platform::UINT ID_REVIEW_SLOWER = 22;
constexpr platform::UINT ID_REVIEW_FASTER = 23;
constexpr platform::UINT ID_FRAME_BACK = 24;

// Status bar.
constexpr platform::UINT ID_TOGGLE_FULL_SCREEN = 33;
constexpr platform::UINT ID_SNAPSHOT = 34;
// A key only: a snapshot of every tile of the camera grid.
constexpr platform::UINT ID_SNAPSHOT_TILES = 35;
// Keys only: as the two above, with the recorded time drawn into each picture.
constexpr platform::UINT ID_SNAPSHOT_CLOCK = 36;
constexpr platform::UINT ID_SNAPSHOT_TILES_CLOCK = 37;

// Video pane.
constexpr platform::UINT ID_PLAY_DROPPED_FILE = 49;
// A key only: the whole picture again, in the video pane or the grid's selected tile.
constexpr platform::UINT ID_ZOOM_WHOLE = 50;
// A rectangle was drawn over the picture to search it for movement (region_drag_input.h).
constexpr platform::UINT ID_REGION_DRAWN = 51;

// Dialog templates of the panes and controls.
constexpr platform::UINT IDD_PLAY_WIND = 129;
constexpr platform::UINT IDD_LIST_WIND = 130;
constexpr platform::UINT IDD_CTRL_WIND = 131;
constexpr platform::UINT IDD_STATUS_BAR = 138;
