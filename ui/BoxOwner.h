// BoxOwner: the window a message box, input box or file dialog belongs to, and its band.
#pragma once

class QWidget;

namespace tollmark {

// The window a box comes from: the program's active window, else its window in the always-on-top
// band (the meter), else none. A box made with it as parent is transient for it, so the window
// manager keeps the box above it.
QWidget *boxOwner();

// Puts the box, before it is shown, into the always-on-top band while a window of the program is
// there, so that the meter, which stays above all other windows, does not cover the box's
// buttons.
void placeBoxAboveTopBand(QWidget &box);

// The width a box needs for its title in the caption bar it draws, so that the title is not cut.
int titleFitWidth(const QWidget &box);

} // namespace tollmark
