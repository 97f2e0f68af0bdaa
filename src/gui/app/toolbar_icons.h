// The toolbar's pictures, drawn at run time: the data-source button closed
// and open, and the two states of the data-activity light on the pause
// button.
#pragma once

#include <QIcon>
#include <memory>

namespace zelvo::gui {

QIcon SourceClosedIcon();         // image 4
QIcon SourceOpenIcon();           // image 9
QIcon SourceLostIcon();           // open, but the link is lost
QIcon ActivityIcon(bool second);  // images 5 and 8
// One icon that shows first or second, whichever *showSecond chooses when
// it is painted: flipping the choice and repainting the buttons that show
// it changes the picture without setting a new icon, which would have
// every such button ask its toolbar and the window to lay out again.
QIcon FlipIcon(const QIcon& first, const QIcon& second, std::shared_ptr<bool> showSecond);
// The program's icon: a globe with a satellite's orbit.
QIcon AppIcon();

}  // namespace zelvo::gui
