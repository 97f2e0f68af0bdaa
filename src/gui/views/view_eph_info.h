// CViewEphInfo: the extended-ephemeris exchange with the receiver: its
// ephemeris requests and the time since the last one, the ephemeris flag of
// each satellite, the answer to the ephemeris-state poll and the
// acknowledgement of Disable Broadcast Ephemeris, with buttons that clear
// the panels, poll the state and send the command (once, or every second
// until the receiver acknowledges it).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <functional>

#include "views/view.h"
#include "views_model/eph_info_model.h"

namespace zelvo::gui {

class CViewEphInfo : public CView {
  Q_OBJECT
 public:
  explicit CViewEphInfo(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // The control by its id: 1950..2017 labels, 2018..2023 buttons, 2024 the
  // check box; null for other ids.
  QWidget* Control(int id) const;
  const views::CEphInfoModel& Model() const { return m_Model; }

  // A monotonic clock in milliseconds (tests step their own).
  void SetSteadyMs(std::function<std::int64_t()> clock) { m_Clock = std::move(clock); }

 protected:
  void Refresh() override { Push(); }

 private:
  int ResendState() const;
  void SetResendState(int state);
  void Button(int id);
  void Push();

  views::CEphInfoModel m_Model;
  std::array<QLabel*, 4> m_Info{};  // request, mask, time since, status
  std::array<QLabel*, views::kEphInfoSvs> m_FlagRows{};
  std::array<QLabel*, views::kEphInfoSvs> m_PollRows{};
  std::array<QPushButton*, 6> m_Buttons{};
  QCheckBox* m_Resend = nullptr;
  int m_OwnResend = 0;  // without the program's source
  std::function<std::int64_t()> m_Clock;
};

}  // namespace zelvo::gui
