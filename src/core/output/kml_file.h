// CKmlFile: the KML track written beside the log: one point placemark per
// position fix, coloured by the kind of fix, with a short description, and
// when the file is finished a placemark with the track as a line with its
// altitudes, so that viewers draw the way travelled.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelvo {
struct GeodNavRecord;
}

// A position read from a GGA sentence.
struct GgaRecord {
  int quality = 0;
  int satellites = 0;
  double utcSeconds = 0;  // time of day [s]
  double lat = 0;         // [deg], south negative
  double lon = 0;         // [deg], west negative
  double altitude = 0;    // [m]
  double hdop = 0;
};

class CKmlFile {
 public:
  CKmlFile() = default;
  ~CKmlFile();
  CKmlFile(const CKmlFile&) = delete;
  CKmlFile& operator=(const CKmlFile&) = delete;

  // Opens an existing file for appending (or a copy of the stream given to
  // SetStream); with writeHeader the header is written. Returns false when
  // the file cannot be opened.
  bool Open(const std::string& path, bool writeHeader);
  // An open descriptor (standard output) written instead of the path; -1
  // for the path.
  void SetStream(int fd) { m_StreamFd = fd; }
  // With writeFooter the track line and the footer are written first (the
  // line when it has two points or more). Nothing when not open.
  void Close(bool writeFooter);
  // Pushes the placemarks written so far to the file.
  void Flush();
  bool IsOpen() const { return m_File != nullptr; }
  // Whether every write since Open succeeded.
  bool Good() const { return m_Good; }

  bool AddPoint(const zelvo::GeodNavRecord& geod);
  bool AddPoint(const GgaRecord& gga);
  // A text message: a "$GPGGA" sentence (any case, at most 512 characters
  // taken) adds a point.
  bool AddPointFromText(const char* text);

  // Parses the fields of a GGA sentence; false when it is not one.
  static bool ParseGga(const char* text, GgaRecord& out);

 private:
  void Put(const char* text);
  bool Placemark(const char* description, const char* style, double lon, double lat);

  struct TrackPoint {
    double lon, lat, alt;  // [deg], [deg], above mean sea level [m]
  };
  void PutTrackLine();

  // The points of the track since the header was written, kept across a
  // close and reopen without the header: from Geodetic Navigation Data, and
  // from GGA sentences (the line takes these only when there are no others).
  std::vector<TrackPoint> m_GeodTrack;
  std::vector<TrackPoint> m_GgaTrack;
  std::FILE* m_File = nullptr;
  int m_StreamFd = -1;
  bool m_Good = true;
};
