// Dates as the user's locale writes them (its short form, with the whole
// year): one form for every view and date field of the program.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <string>

namespace zelvo::gui {

// The locale's short date format with a four-digit year ("M/d/yy" becomes
// "M/d/yyyy"): a receiver's date is never shortened to two digits.
inline QString LocaleDateFormat(const QLocale& locale = QLocale()) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), "yyyy");
  return format;
}

// A date received from the receiver; one that is no calendar date (nothing
// received yet, a receiver without a fix) shows its numbers as they came.
inline QString LocaleDateText(int year, int month, int day, const QLocale& locale = QLocale()) {
  const QDate date(year, month, day);
  if (!date.isValid()) return QString::asprintf("%04d-%02d-%02d", year, month, day);
  return locale.toString(date, LocaleDateFormat(locale));
}

// A received date's text, written again only when the date or the default
// locale changed: views show the receiver's date on every refresh, and it
// changes once a day.
class CLocaleDateText {
 public:
  const QString& Text(int year, int month, int day) {
    const QLocale locale;
    if (!m_Valid || year != m_Year || month != m_Month || day != m_Day || locale != m_Locale) {
      m_Text = LocaleDateText(year, month, day, locale);
      m_Utf8 = m_Text.toStdString();
      m_Locale = locale;
      m_Year = year;
      m_Month = month;
      m_Day = day;
      m_Valid = true;
    }
    return m_Text;
  }
  // The same as UTF-8.
  const std::string& Utf8(int year, int month, int day) {
    (void)Text(year, month, day);
    return m_Utf8;
  }

 private:
  QString m_Text;
  std::string m_Utf8;
  QLocale m_Locale;
  int m_Year = 0, m_Month = 0, m_Day = 0;
  bool m_Valid = false;
};

}  // namespace zelvo::gui
