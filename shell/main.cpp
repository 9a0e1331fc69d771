/*
 * Starts the player: with exactly one argument, an information option answered by
 * AnswerInformationOption ends it with 0 before the application object exists; otherwise the
 * application is built and run through InitInstance.
 */
#include "platform/program_info.h"
#include "shell/orvex_app.h"

namespace {

const char* PlayerUsage() {
    return "usage: Quillon [FILE...]\n"
           "Plays recordings of IP cameras and network video recorders, and avi, mp4 and mkv files,\n"
           "in one window.\n"
           "  FILE...       play the file at once; several files play side by side as a camera\n"
           "                grid, in step by the recorders' clocks\n"
           "  --help        print this help and exit\n"
           "  --version     print the version and exit\n"
           "The toolkit's own options, such as -platform wayland, may come before the files.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so that they need no display.
    if (argc == 2 && AnswerInformationOption("Quillon", argv[1], PlayerUsage())) return 0;
    COrvexApp app(argc, argv);
    app.InitInstance();
    // The exit status is 0 however InitInstance ends.
    return 0;
}
