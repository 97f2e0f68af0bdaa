/*
 * Turns the program's '|'-separated filter text into Qt name filters, then runs a modal,
 * non-native QFileDialog in open or save mode. It returns the first chosen path in the local 8-bit
 * encoding.
 */
#include "dialogs/file_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace zelvo::gui {

QStringList NameFilters(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Steps through description and pattern pairs. An empty description, as left by the final '||',
  // is skipped, and a lone last part is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    const QString& pattern = parts[i + 1];
    if (text.isEmpty()) continue;
    // Qt reads the patterns from the parentheses of the description.
    const QString bracketed = QStringLiteral("(%1)").arg(pattern);
    // A description that lacks its "(pattern)" gets it appended, so "Text|*.txt" becomes "Text
    // (*.txt)". An empty pattern leaves the description as it is.
    filters << (text.contains(bracketed) || pattern.isEmpty() ? text : text + ' ' + bracketed);
  }
  return filters;
}

std::string ChooseFile(QWidget* parent, FileDialogMode mode, const char* title, const char* filter,
                       const char* defaultName) {
  QFileDialog dialog(parent, QString::fromUtf8(title));
  dialog.setObjectName(QStringLiteral("FileChooser"));
  // The same dialog on every desktop, and one that the tests can answer.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(NameFilters(filter));
  dialog.setDirectory(QDir::current());
  if (mode == FileDialogMode::kSave) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (defaultName != nullptr && *defaultName != '\0')
    dialog.selectFile(QString::fromUtf8(defaultName));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : files.front().toLocal8Bit().toStdString();
}

}  // namespace zelvo::gui
