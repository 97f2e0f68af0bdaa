// The program's open and save file dialogs. Filters are written as the
// program keeps them, "Almanac Files (*.alm)|*.alm|All Files (*.*)|*.*||":
// pairs of a description and its pattern, separated by '|'.
#pragma once

#include <QStringList>
#include <string>

class QWidget;

namespace zelvo::gui {

enum class FileDialogMode { kOpen, kSave };

// The dialog's name filters from such a filter text ("Almanac Files
// (*.alm)", "All Files (*.*)"); a description that lacks its pattern gets
// it appended.
QStringList NameFilters(const char* filter);

// Asks for a file; the chosen path, or an empty path when the user cancels.
// The dialog is modal, named "FileChooser", and starts on defaultName in the
// current folder.
std::string ChooseFile(QWidget* parent, FileDialogMode mode, const char* title, const char* filter,
                       const char* defaultName = "");

}  // namespace zelvo::gui
