// What the data sources ask of the program around them: the document (views,
// title, status bar, main-window notifications) and the log file. The
// program implements both; tests record what they are asked.
#pragma once

#include <cstdint>

class CData;

// Notification numbers between the sources, the document and the main window.
enum Notification : int {
  kNotifyMessage = 1027,        // a message for the views (hint 1)
  kNotifySourceRestart = 1029,  // the source's restart, then views with hint 3
  kNotifyEndOfData = 1030,      // end of data: the main window closes the source
  kNotifyDataArrived = 1032,    // a chunk arrived: the toolbar's activity button flips
  kNotifyAlmanacDone = 1035,    // the almanac poll completed
  kNotifyEphemerisDone = 1036,  // the ephemeris poll completed
  kNotifyViewsHint4 = 1039,     // views updated with hint 4
  kNotifyCommand = 1040,        // a command string
};

// View update hints.
enum UpdateHint : int {
  kHintInitial = 0,
  kHintMessage = 1,
  kHintSettings = 3,
  kHintOther = 4,
  kHintSourceOpened = 5,
};

class IDocumentSink {
 public:
  virtual ~IDocumentSink() = default;

  // Notifications 1027..1040; store is the owner's store for 1027.
  virtual void Notify(int code, CData* store) = 0;

  // Updates every view with a hint and a store, bypassing the pause (used
  // for program texts shown as MID 255 error texts).
  virtual void UpdateViews(int hint, CData* store) = 0;

  // Report text to the views: a fresh store with MID 255 and TextSource -1.
  virtual void ReportText(const char* text) = 0;

  virtual void SetStatusText(const char* text) = 0;
  // A passing message in the status bar's message pane (a connection lost or
  // back); hosts without one ignore it.
  virtual void ShowStatusMessage(const char* /*text*/) {}
  virtual void RefreshTitle() = 0;

  // The first NMEA sentence after binary data: opens the Debug and Error views.
  virtual void NmeaHook() = 0;
  // The main window's NMEA-mode flag.
  virtual bool NmeaMode() const = 0;
  virtual void SetNmeaMode(bool on) = 0;

  // The receiver's software-version text, for target-software detection.
  virtual void OnSoftwareVersion(const char* text) = 0;
  // The first good binary message while the target software is undetermined:
  // returns true when a version poll should be sent.
  virtual bool StartTargetDetection() = 0;
  // The switch asking for detection from NMEA is turned off.
  virtual void EndTargetDetectionRequest() = 0;
  // A dead-reckoning message (MID 48 or 172): the receiver is of the
  // dead-reckoning family.
  virtual void OnDeadReckoningMessage() {}
};

// The log file as the sources see it.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  // Every message the measured-data source dispatches, logged or not.
  virtual void WriteMessage(const CData& message, const std::uint8_t* frame, int frameLength) = 0;
  // Every message sent; aux: sent on the auxiliary port.
  virtual void WriteTx(const std::uint8_t* bytes, int length, bool aux) = 0;
  virtual bool WriteLine(const char* text) = 0;
  // Every received chunk (the end and window tests run here).
  virtual void WriteRawData(const std::uint8_t* bytes, int length) = 0;
  // The relay-logging switches ("GPS->CLM" and "CLM->GPS" lines).
  virtual bool LogMainToAux() const = 0;
  virtual bool LogAuxToMain() const = 0;
};
