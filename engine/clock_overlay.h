#pragma once
// Draws a line of text, a picture's recorded date and time, into its lower-left corner: white
// on a dark box, sized to the picture's height so that it reads on a 360p picture, in a font of
// fonts-dejavu-core. Each picture carries its own text (as the frame's metadata, which FFmpeg's
// drawtext filter expands), so one filter graph serves a whole stream; it is built again when the
// pictures change size or format.
// Threads: one object per thread.

#include <string>

#include "engine/av_handles.h"

struct AVFilterContext;
struct AVFrame;

// The monospaced bold face keeps the digits in place as they change.
inline constexpr char kClockFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// In pixels of a picture pictureHeight high.
struct ClockOverlayLayout {
    int fontSize = 0;
    int margin = 0;     // from the picture's left and bottom edges to the box
    int boxBorder = 0;  // the box around the text
};

ClockOverlayLayout ClockOverlayLayoutFor(int pictureHeight);

class CClockOverlay {
public:
    CClockOverlay() = default;
    CClockOverlay(const CClockOverlay&) = delete;
    CClockOverlay& operator=(const CClockOverlay&) = delete;

    // The picture with text drawn on it, as YUV 4:2:0 of the same size, into drawn (unreferenced
    // before, the caller's after); the picture itself is left as it is. False, with the reason in
    // detail, when the filter or the font cannot be had.
    bool Draw(const AVFrame* picture, const std::string& text, AVFrame* drawn, std::string* detail);

private:
    bool Build(const AVFrame* picture, std::string* detail);
    bool BuildText(AVFilterContext** text, int pictureHeight, std::string* detail);

    av_handles::FilterGraphPtr m_graph;
    AVFilterContext* m_pSource = nullptr;  // owned by m_graph
    AVFilterContext* m_pSink = nullptr;    // owned by m_graph
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = -1;
};
