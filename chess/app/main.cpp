// Velmora: program entry.  The command line becomes a list of key and value
// pairs; the application runs on its own thread and this one waits for it.
#include "chess/app/application.h"

int main(int argc, char** argv) {
    trvChess::clsArguments arguments(argc, argv);
    trvChess::clsChessApplication application(arguments);
    if (!application.Start()) {
        // No thread for the program (a task limit): it says so and ends.
        application.ReportFailure("cannot start: " + application.StartError());
        return application.ExitStatus();
    }
    if (application.IsRunning())
        application.Join();
    return application.ExitStatus();
}
