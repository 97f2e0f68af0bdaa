// CView: the base of every view. A view belongs to one view slot, lives in
// its own MDI child frame (CFrameView) and is updated by its document with a
// hint and the decoded-message store.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/view_slots.h"

class CData;
class CIniFile;
class ILogSink;

namespace zelvo::gui {

class CFeedDoc;

// What views may ask of the program besides their document.
struct ViewServices {
  ILogSink* log = nullptr;                // views that also write lines to the log
  std::function<int()> target;            // the target-software number
  std::function<void()> openPreferences;  // graphic views' settings gesture
  std::function<void(int)> command;       // runs a menu command (its id)
  // The repetition of Disable Broadcast Ephemeris: 0 off, non-zero on until
  // the receiver acknowledges it.
  std::function<int()> broadcastEphResend;
  std::function<void(int)> setBroadcastEphResend;
  // Whether the data comes from a live receiver (serial or TCP): strip
  // charts then leave the seconds without data empty.
  std::function<bool()> liveSource;
};

class CView : public QWidget {
  Q_OBJECT
 public:
  explicit CView(int slot, QWidget* parent = nullptr);
  ~CView() override;

  int Slot() const { return m_Slot; }
  const ViewSlot& Info() const { return kViewSlots[static_cast<std::size_t>(m_Slot)]; }

  // Sets the frame title and drops a refresh asked for before; views with
  // their own first state extend it.
  virtual void OnInitialUpdate();
  // Every update of the document; the store is valid during the call only.
  virtual void OnUpdate(int hint, CData* store) = 0;

  void SetServices(const ViewServices* services) { m_Services = services; }
  const ViewServices* Services() const { return m_Services; }

  // The document this view is registered with (none for the plain-document
  // views); the view leaves it when destroyed.
  void AttachDocument(CFeedDoc* doc);
  void DetachDocument() { m_Doc = nullptr; }
  CFeedDoc* Document() const { return m_Doc; }

  // The title of the frame around the view.
  void SetFrameTitle(const QString& title);
  QString FrameTitle() const;

  // The smallest size at which the view still shows its content: a form its
  // rows without overlap (a form that scrolls, a part of it), a list a few
  // lines, a graphic view the size it sets as its minimum.
  virtual QSize MinimumViewSize() const;
  // The size a view opens with when it has no placement of its own: a form
  // its whole content.
  virtual QSize PreferredViewSize() const;

  // Stale data. The views that show the receiver's latest state (graphic
  // views and status forms, not the text lists) cover themselves with a
  // wash and a band "No data for N s" while stale; false takes it away.
  static bool ShowsStaleness(int slot);
  void SetStale(bool stale, int seconds);
  bool IsStale() const { return m_Stale; }
  // The band's text ("" while live).
  QString StaleText() const;

 protected:
  // A strip chart about to draw its newest one-second cycle: the cycles to
  // leave empty first for the seconds in which no data came from a live
  // receiver (at most maxCycles).
  int ChartGapCycles(int maxCycles);

  // Views that show only the latest values keep them as messages come and
  // show them once the current delivery is over (the next turn of the event
  // loop, before the window is repainted): Refresh() runs once however many
  // messages asked for it.
  void RefreshLater();
  void CancelRefresh() { m_RefreshWanted = false; }
  virtual void Refresh() {}

 private:
  int m_Slot;
  bool m_RefreshQueued = false;
  bool m_RefreshWanted = false;
  CFeedDoc* m_Doc = nullptr;
  const ViewServices* m_Services = nullptr;
  bool m_Stale = false;
  int m_StaleSeconds = 0;
  QWidget* m_StaleBand = nullptr;  // made when first needed
  std::int64_t m_LastCycleMs = -1;
};

// CFrameView: the MDI child frame of one view. It remembers its normal
// rectangle (for the placement saved when it is destroyed), reports a close
// request to the main window, and keeps an optional minimum width.
class CFrameView : public QMdiSubWindow {
  Q_OBJECT
 public:
  // ini: where the placement is saved and restored (may be null);
  // onClose: called on a close request, before the frame goes.
  CFrameView(CView* view, CIniFile* ini, std::function<void(CFrameView*)> onClose);
  ~CFrameView() override;

  CView* View() const { return m_View; }
  int Slot() const { return m_View->Slot(); }

  // Applies the placement stored in the view's section; false when none is
  // stored. A window saved maximised comes back normal; a stored size below
  // the minimum gives way to the default size; the rectangle is then brought
  // inside the workspace (the MDI area the frame lives in). A workspace
  // still too small for it (the main window not yet at its own restored
  // size) has the frame follow its growth until the stored rectangle fits
  // or the frame is moved or resized otherwise.
  bool RestorePlacement();
  // The stored rectangle the frame still waits to reach (null when none).
  QRect PendingPlacement() const { return m_Wanted; }
  // The size of the frame around a view of the given size.
  QSize FrameSizeFor(const QSize& viewSize) const;
  // The frame's minimum (the view's minimum with the frame around it).
  QSize MinimumFrameSize() const { return minimumSize(); }
  // The frame size without a stored placement: the size a reset stores for
  // the view's section, grown to the view's preferred size.
  QSize DefaultFrameSize() const;
  // Takes the view's minimum again (after its content changed). A frame
  // smaller than the new minimum grows to it and stays inside the
  // workspace.
  void ApplyMinimumSize();
  // Writes the eleven placement keys of the view's section.
  bool SavePlacement();
  // The rectangle of the frame in its normal state.
  QRect NormalRect() const { return m_Normal; }

  // -1: no minimum.
  void SetMinTrackWidth(int width);

  // Forgets the close callback (the main window is going away).
  void DropCloseCallback() { m_OnClose = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void TrackNormal();
  // Brings the wanted rectangle into the workspace as it is now.
  void FollowWorkspace();
  // The workspace was resized.
  void WorkspaceResized();
  // The view's content asked to be laid out again (a value grew, a field
  // came or went): its minimum is taken again once the current delivery is
  // over, so that a value that grew is never behind a horizontal scroll
  // bar, also in a frame that is covered or minimised meanwhile.
  void MinimumMayHaveChanged();

  CView* m_View;
  CIniFile* m_Ini;
  std::function<void(CFrameView*)> m_OnClose;
  QRect m_Normal;
  int m_MinTrackWidth = -1;
  QRect m_Wanted;                  // a restored placement the workspace could not hold yet
  QRect m_Placed;                  // where the frame was put for it
  QObject* m_AreaWatch = nullptr;  // reports the workspace's resizing meanwhile
  bool m_MinimumQueued = false;
};

}  // namespace zelvo::gui
