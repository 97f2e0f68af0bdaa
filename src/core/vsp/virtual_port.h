// CVirtualPort: the virtual serial port that other programs read NMEA from.
// A pseudo-terminal pair: the program keeps the master (non-blocking) and
// publishes the slave under a stable symbolic link, which other programs open
// as an ordinary serial port. A reader that is slow or absent never blocks a
// write: what the port cannot take is dropped and counted.
#pragma once

#include <cstdint>
#include <string>

#include "vsp/send_queue.h"

class CVirtualPort {
 public:
  // Small: what waits here is already late for a reader. Real sentences are
  // far shorter.
  static constexpr std::size_t kQueueCapacity = 4096;

  CVirtualPort();
  ~CVirtualPort();
  CVirtualPort(const CVirtualPort&) = delete;
  CVirtualPort& operator=(const CVirtualPort&) = delete;

  // Where the link of a VspPort setting lives: "COMn" (n 1..19, any case)
  // gives $XDG_RUNTIME_DIR/zelvodemo/COMn, or /tmp/zelvodemo-UID/COMn
  // without a usable XDG_RUNTIME_DIR; a value beginning with '/' is the link
  // path itself. Anything else gives an empty text.
  static std::string LinkPathFor(const std::string& vspPort);

  // Creates the pair and the link (replacing a stale link, never a file or
  // folder of another kind). The folder of a COMn link is made with mode
  // 0700 when missing. False, with the reason in error, when it fails.
  bool Open(const std::string& linkPath, std::string* error = nullptr);
  // Removes the link (when it still points at this port) and the pair.
  void Close();
  bool IsOpen() const { return m_Master >= 0; }

  // Writes a piece of whole sentences, or drops it when the readers are
  // behind; a broken port is closed. Returns whether the piece was taken.
  bool Write(const char* data, std::size_t length);
  // Sends what waits from earlier writes (a periodic tick).
  void Flush();

  const std::string& LinkPath() const { return m_LinkPath; }
  const std::string& SlavePath() const { return m_SlavePath; }
  std::uint64_t BytesWritten() const { return m_Written; }
  std::uint64_t BytesDropped() const { return m_Dropped; }

 private:
  int m_Master = -1;
  int m_Slave = -1;  // kept open so that the port lives between readers
  std::string m_LinkPath;
  std::string m_SlavePath;
  CSendQueue m_Queue{kQueueCapacity};
  std::uint64_t m_Written = 0;
  std::uint64_t m_Dropped = 0;
};
