// Velmora: program entry.  The command line becomes a list of key and value
// pairs; the application runs on its own thread and this one waits for it.
#include "chess/app/application.h"

int main(int argc, char** argv) {
    trvChess::clsArguments arguments(argc, argv);
    trvChess::clsChessApplication application(arguments);
    if (application.Start() && application.IsRunning())
        application.Join();
    return application.ExitStatus();
}
