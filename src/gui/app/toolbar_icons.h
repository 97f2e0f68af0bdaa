// The toolbar's pictures, drawn at run time: the data-source button closed
// and open, and the two states of the data-activity light on the pause
// button.
#pragma once

#include <QIcon>

namespace zelvo::gui {

QIcon SourceClosedIcon();         // image 4
QIcon SourceOpenIcon();           // image 9
QIcon SourceLostIcon();           // open, but the link is lost
QIcon ActivityIcon(bool second);  // images 5 and 8
// The program's icon: a globe with a satellite's orbit.
QIcon AppIcon();

}  // namespace zelvo::gui
