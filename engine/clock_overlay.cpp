/*
 * Draws a line of text into video pictures through an FFmpeg filter graph of buffer, drawtext,
 * format and buffersink. Draw builds the graph on first use and rebuilds it whenever the picture's
 * size or format changes. It then passes a clone of the picture, carrying the text in its
 * metadata, through the graph and takes the drawn picture from the sink. Because drawtext expands
 * that metadata entry, one graph serves every frame's text. The font size, margin and box border
 * all follow the picture's height, and each failure fills detail with a short reason.
 */
#include "engine/clock_overlay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace {

// The frame's metadata entry that drawtext expands into the text drawn.
constexpr char kClockKey[] = "telvane.clock";
// About 18 pixels on a 360p picture: what still reads there.
constexpr int kHeightPerFontSize = 20;
// The smallest font size: below 280 pixels of height, height/20 would fall under it.
constexpr int kSmallestFontSize = 14;
constexpr char kBoxColour[] = "black@0.7";

// FFmpeg reports failure with a negative code; the detail gets what failed followed by FFmpeg's
// own text for the code.
bool Failed(int error, const char* what, std::string* detail) {
    if (error >= 0) return false;
    *detail = std::string(what) + ": " + av_handles::ErrorText(error);
    return true;
}

}  // namespace

ClockOverlayLayout ClockOverlayLayoutFor(int pictureHeight) {
    // A 1080-pixel picture gets size 54, margin 27 and border 13; a 240-pixel one gets 14, 7 and
    // 3.
    const int fontSize = std::max(kSmallestFontSize, pictureHeight / kHeightPerFontSize);
    return {fontSize, fontSize / 2, std::max(2, fontSize / 4)};
}

bool CClockOverlay::Draw(const AVFrame* picture, const std::string& text, AVFrame* drawn, std::string* detail) {
    const bool changed = picture->width != m_nWidth || picture->height != m_nHeight || picture->format != m_nFormat;
    // The graph is fixed to one size and format, so any change needs a new one.
    if ((!m_graph || changed) && !Build(picture, detail)) return false;
    // The text goes on a clone, so the caller's picture keeps its own metadata. The buffer source
    // takes the clone's references, and the handle then frees only the emptied frame.
    av_handles::FramePtr carried(av_frame_clone(picture));
    if (!carried || av_dict_set(&carried->metadata, kClockKey, text.c_str(), 0) < 0) {
        *detail = "out of memory";
        return false;
    }
    int error = av_buffersrc_add_frame(m_pSource, carried.get());
    // The drawn picture is expected back at once, one frame in and one frame out.
    if (error >= 0) error = av_buffersink_get_frame(m_pSink, drawn);
    return !Failed(error, "the time cannot be drawn", detail);
}

// buffer -> drawtext -> format (4:2:0, as every player shows it) -> buffersink.
bool CClockOverlay::Build(const AVFrame* picture, std::string* detail) {
    m_graph.reset(avfilter_graph_alloc());
    m_pSource = m_pSink = nullptr;
    // A build that fails leaves m_nFormat at -1, so the next Draw sees a change and tries to build
    // again.
    m_nFormat = -1;
    if (!m_graph) {
        *detail = "out of memory";
        return false;
    }
    // An unknown aspect ratio (numerator 0) is given to the source as square pixels.
    const AVRational aspect = picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : AVRational{1, 1};
    char source[160];
    std::snprintf(source, sizeof source, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000:pixel_aspect=%d/%d",
                  picture->width, picture->height, picture->format, aspect.num, aspect.den);
    AVFilterContext* format = nullptr;
    AVFilterContext* text = nullptr;
    AVFilterGraph* graph = m_graph.get();
    int error = avfilter_graph_create_filter(&m_pSource, avfilter_get_by_name("buffer"), "in", source, nullptr, graph);
    if (error >= 0) error = avfilter_graph_create_filter(&m_pSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
    if (error >= 0) {
        // The format filter limits the output to yuv420p or yuvj420p.
        error = avfilter_graph_create_filter(&format, avfilter_get_by_name("format"), "yuv", "pix_fmts=yuv420p|yuvj420p",
                                             nullptr, graph);
    }
    if (Failed(error, "the picture filter cannot be set up", detail) || !BuildText(&text, picture->height, detail)) {
        return false;
    }
    error = avfilter_link(m_pSource, 0, text, 0);
    if (error >= 0) error = avfilter_link(text, 0, format, 0);
    if (error >= 0) error = avfilter_link(format, 0, m_pSink, 0);
    if (error >= 0) error = avfilter_graph_config(graph, nullptr);
    if (Failed(error, "the picture filter cannot be set up", detail)) return false;
    // The picture's size and format are recorded only once the graph has been configured, so they
    // describe a graph that works.
    m_nWidth = picture->width;
    m_nHeight = picture->height;
    m_nFormat = picture->format;
    return true;
}

bool CClockOverlay::BuildText(AVFilterContext** text, int pictureHeight, std::string* detail) {
    // The font is checked up front, so the detail names the missing file rather than a generic
    // filter error.
    if (::access(kClockFontPath, R_OK) != 0) {
        *detail = std::string("the font ") + kClockFontPath + " is missing";
        return false;
    }
    const AVFilter* drawtext = avfilter_get_by_name("drawtext");
    *text = drawtext ? avfilter_graph_alloc_filter(m_graph.get(), drawtext, "clock") : nullptr;
    if (!*text) {
        *detail = "the libraries cannot draw text";
        return false;
    }
    const ClockOverlayLayout layout = ClockOverlayLayoutFor(pictureHeight);
    // The margin plus the box border keeps the box's outer edge one margin from the left and
    // bottom edges: 27 + 13 = 40 pixels on a 1080-pixel picture.
    const std::string inset = std::to_string(layout.margin + layout.boxBorder);
    const struct {
        const char* key;
        std::string value;
    } options[] = {{"fontfile", kClockFontPath},
                   {"text", std::string("%{metadata:") + kClockKey + "}"},
                   {"fontsize", std::to_string(layout.fontSize)},
                   {"fontcolor", "white"},
                   {"box", "1"},
                   {"boxcolor", kBoxColour},
                   {"boxborderw", std::to_string(layout.boxBorder)},
                   {"x", inset},
                   {"y", "h-text_h-" + inset}};
    int error = 0;
    for (const auto& option : options) {
        // After the first failed option, no further options are set, and that error is the one
        // reported.
        if (error >= 0) error = av_opt_set(*text, option.key, option.value.c_str(), AV_OPT_SEARCH_CHILDREN);
    }
    if (error >= 0) error = avfilter_init_str(*text, nullptr);
    return !Failed(error, "the time cannot be drawn", detail);
}
