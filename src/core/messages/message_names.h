// The one name of a message that every view and list of the program shows:
// the catalogue's label, and for a message without a label of its own its
// symbolic name in words ("MID_NetAssistReq" reads "Net Assist Req"). The
// text lines, the log and the files keep their own forms.
#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// "MID_CMD_Param" -> "CMD Param", "MID_ZelvoNavNotification" -> "Zelvo Nav
// Notification"; the "MID_"/"SID_" prefix dropped, underscores and the
// starts of words become spaces.
std::string SymbolInWords(std::string_view symbol);

// The catalogue's label of (mid, sid), or the symbolic name in words where
// the label is missing or is the symbolic name itself; "Unknown MID" for a
// message the catalogue does not know.
std::string MessageDisplayName(int mid, int sid = 0);

}  // namespace zelvo
