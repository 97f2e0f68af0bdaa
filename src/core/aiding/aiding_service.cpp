#include "aiding/aiding_service.h"

#include "messages/cdata.h"

namespace zelvo {

// Created on first use and never destroyed, so that a message decoded while
// the process exits still finds them.
CEeStore& TheEeStore() {
  static CEeStore* store = new CEeStore;
  return *store;
}

CAidingResponder& TheAidingResponder() {
  static CAidingResponder* responder = new CAidingResponder(TheEeStore());
  return *responder;
}

int LoadEeFile(const char* path, const char** reason) {
  const int loaded = TheEeStore().Load(path, reason);
  if (loaded != 0)
    CData::SetMessageTap(&TheAidingResponder());
  else if (CData::MessageTap() == &TheAidingResponder())
    CData::SetMessageTap(nullptr);
  return loaded;
}

bool IsEeLoaded() {
  return TheEeStore().IsLoaded();
}

void SetAidingSender(IAidingSender* sender) {
  // A batch built for another receiver (or none) is not repeated to this one.
  TheEeStore().WithLock([](EeShared& shared) {
    shared.batch.size = 0;
    shared.batch.next = 0;
    return 0;
  });
  TheAidingResponder().SetSender(sender);
}

void ShutdownEeService() {
  if (CData::MessageTap() == &TheAidingResponder()) CData::SetMessageTap(nullptr);
  TheAidingResponder().SetSender(nullptr);
}

int EeCommandSetFile(const char* path, IEeUserSink& sink) {
  const int loaded = LoadEeFile(path);
  if (loaded == 0) sink.ShowMessage(nullptr, kEeInvalidText);
  return loaded;
}

void EeCommandInfo(IEeUserSink& sink, std::int64_t nowUnixUtc) {
  char text[256];
  TheEeStore().FormatInfo(text, sizeof text, nowUnixUtc);
  sink.ShowMessage(kEeInfoTitle, text);
}

}  // namespace zelvo
