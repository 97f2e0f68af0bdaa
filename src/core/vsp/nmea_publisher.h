// CNmeaPublisher: the NMEA that the program republishes to other programs.
// It receives what the framing hands over (INmeaOutput), builds sentences
// from the binary navigation messages, and writes one byte stream (received
// sentences unchanged, built ones in their order) to the virtual port, to
// the clients of the NMEA TCP server and to an optional copy. None of them
// can hold up the caller: what an outlet cannot take is dropped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vsp/nmea_from_binary.h"
#include "vsp/nmea_output.h"
#include "vsp/nmea_server.h"
#include "vsp/virtual_port.h"

class CNmeaPublisher : public INmeaOutput {
 public:
  using Copy = std::function<void(const char* data, std::size_t length)>;

  // INmeaOutput
  void OnBinaryMessage(const CData& store) override;
  void OnSentence(const std::uint8_t* sentence, int length) override;

  CVirtualPort& Port() { return m_Port; }
  CNmeaServer& Server() { return m_Server; }
  CNmeaFromBinary& Builder() { return m_Builder; }
  // Receives the same bytes as the port (zelvocli nmea writes them to a file).
  void SetCopy(Copy copy) { m_Copy = std::move(copy); }

  // Accepts waiting clients and sends what is queued (a periodic tick).
  void Poll() {
    m_Port.Flush();
    m_Server.Poll();
  }

  // "NMEA out: <link>, TCP <address>:<port> (n clients)", or empty when
  // nothing is published.
  std::string StatusText() const;

  std::uint64_t SentencesPassed() const { return m_Passed; }
  std::uint64_t EpochsBuilt() const { return m_Epochs; }

 private:
  void Emit(const char* data, std::size_t length);

  CNmeaFromBinary m_Builder;
  CVirtualPort m_Port;
  CNmeaServer m_Server;
  Copy m_Copy;
  std::uint64_t m_Passed = 0;
  std::uint64_t m_Epochs = 0;
};
