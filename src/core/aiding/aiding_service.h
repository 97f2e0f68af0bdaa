// The process-wide EE service: the one store, the one responder, and the two
// user commands (load a file, show what is loaded).
#pragma once

#include <cstdint>

#include "aiding/aiding_responder.h"
#include "aiding/ee_store.h"

namespace zelvo {

// Where the user commands show their fixed texts (a message box in the
// program). A null title means the program's own title.
class IEeUserSink {
 public:
  virtual ~IEeUserSink() = default;
  virtual void ShowMessage(const char* title, const char* text) = 0;
};

CEeStore& TheEeStore();
CAidingResponder& TheAidingResponder();

// Loads a file into the process-wide store: 1 loaded, 0 rejected. While a
// file is loaded the responder sees every decoded message; a rejected load
// removes it.
int LoadEeFile(const char* path, const char** reason = nullptr);
bool IsEeLoaded();

// The active data source's send operations (null when there is none). Set
// and cleared on the thread that decodes.
void SetAidingSender(IAidingSender* sender);

// At exit: removes the responder from the decoder.
void ShutdownEeService();

// "Set Extended Ephemeris...": loads the chosen file and, when it is
// rejected, shows "EE file is invalid.". Returns 1 loaded, 0 rejected.
int EeCommandSetFile(const char* path, IEeUserSink& sink);

// "Extended Ephemeris": shows the "Extended Eph Info" box with the loaded
// file's validity, or "No EE file is loaded.".
void EeCommandInfo(IEeUserSink& sink, std::int64_t nowUnixUtc);

}  // namespace zelvo
