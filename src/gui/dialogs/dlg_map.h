// CDlgMap: the map view's "Preferences": metres per pixel, the origin's
// latitude and longitude and the three ring radii in metres.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class IPrompt;
class QLineEdit;

namespace zelvo::gui {

class CDlgMap : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    double scale = 0.3;  // [m/pixel]
    std::string lat, lon;
    std::array<int, 3> rings{10, 20, 30};  // [m]
  };

  // prompt shows the validation messages (may be null: a QMessageBox).
  CDlgMap(const Values& values, IPrompt* prompt, QWidget* parent = nullptr);

  const Values& Result() const { return m_Values; }
  QLineEdit* ScaleEdit() const { return m_Scale; }
  QLineEdit* LatEdit() const { return m_Lat; }
  QLineEdit* LonEdit() const { return m_Lon; }
  QLineEdit* RingEdit(int i) const { return m_Rings[static_cast<std::size_t>(i)]; }

  // The scale is stored with two decimals: smaller values would read back as 0.
  static constexpr char kScaleRangeText[] =
      "Please enter a scale between 0.01 and 1000 meters / pixel.";
  static constexpr char kLatRangeText[] = "Please enter a latitude between -90 and 90.";
  static constexpr char kLonRangeText[] = "Please enter a longitude between -180 and 180.";
  static constexpr char kRingRangeText[] = "Please enter ring radii between 0 and 100000 m.";

 public slots:
  void accept() override;

 private:
  bool Refuse(const char* text, QLineEdit* edit);

  Values m_Values;
  IPrompt* m_Prompt;
  QLineEdit* m_Scale;
  QLineEdit* m_Lat;
  QLineEdit* m_Lon;
  std::array<QLineEdit*, 3> m_Rings{};
};

}  // namespace zelvo::gui
