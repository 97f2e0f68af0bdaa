// Builds the concrete source of a data-source spec. Each transport and file
// source adds its case here.
#include "transport/src_data_binary_file.h"
#include "transport/src_data_file.h"
#include "transport/src_data_gpsd.h"
#include "transport/src_data_hex_file.h"
#include "transport/src_data_random.h"
#include "transport/src_data_serial.h"
#include "transport/src_data_tcp.h"
#include "transport/src_meas.h"

std::unique_ptr<CSrcData> CreateSource(const SourceSpec& spec, CSrcMeas* owner) {
  (void)owner;
  switch (spec.kind) {
    case SourceSpec::Kind::Serial:
      return std::make_unique<CSrcDataSerial>(owner, spec);
    case SourceSpec::Kind::Tcp:
      return std::make_unique<CSrcDataTCP>(owner, spec);
    case SourceSpec::Kind::Gpsd:
      // a receiver that gpsd owns
      return std::make_unique<CSrcDataGpsd>(owner, spec);
    case SourceSpec::Kind::TextLog:
      // text log (.gps)
      return std::make_unique<CSrcDataFile>(owner, spec.name);
    case SourceSpec::Kind::HexFile:
      // hex-dump capture (.gpx, .gp2)
      return std::make_unique<CSrcDataHexFile>(owner, spec.name);
    case SourceSpec::Kind::BinaryFile:
      // raw binary capture
      return std::make_unique<CSrcDataBinaryFile>(owner, spec.name);
    case SourceSpec::Kind::Random:
      // random test data
      return std::make_unique<CSrcDataRandom>(owner, spec.name);
  }
  return nullptr;
}
