// Builds the concrete source of a data-source spec. Each transport and file
// source adds its case here.
#include "transport/src_meas.h"

std::unique_ptr<CSrcData> CreateSource(const SourceSpec& spec, CSrcMeas* owner) {
  (void)owner;
  switch (spec.kind) {
    case SourceSpec::Kind::Serial:
      // serial port
      break;
    case SourceSpec::Kind::Tcp:
      // TCP client
      break;
    case SourceSpec::Kind::TextLog:
      // text log (.gps)
      break;
    case SourceSpec::Kind::HexFile:
      // hex-dump capture (.gpx, .gp2)
      break;
    case SourceSpec::Kind::BinaryFile:
      // raw binary capture
      break;
    case SourceSpec::Kind::Random:
      // random test data
      break;
  }
  return nullptr;
}
