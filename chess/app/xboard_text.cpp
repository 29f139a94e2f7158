/*
 * Builds the XBoard feature line in one expression; "done=1" has to stay last, since it ends the
 * announcement.
 */
#include "chess/app/xboard_text.h"

#include "chess/app/text_util.h"

namespace trvChess {

std::string XBoardFeatureLine(std::string_view engineName)
{
    return "feature ping=1 setboard=1 usermove=1 time=1 draw=1 reuse=1 myname=" + apptext::Quote(engineName) +
           " ics=1 name=1 debug=1 memory=1 smp=1 nps=0 san=0 sigint=0 sigterm=0 analyze=0 colors=0 done=1";
}

}  // namespace trvChess
