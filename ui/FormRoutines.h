// FormRoutines: the shared window routines CenterForm and SelectAllText on Qt.
#pragma once

class QLineEdit;

namespace tollmark {

class Form;
class Screen;

// Centres the window on the screen: left = screen width / 2 - window width / 2, top likewise,
// with the window's outer size, in twips rounded to whole twips.
void CenterForm(Form &form, Screen &screen);

// Moves the window to left/top twips, or, where it would not lie wholly on a screen there, to the
// nearest place on a screen where it does.
void MoveOntoScreen(Form &form, long long left, long long top);

// Selection start 0, length 65000: the whole text is selected, so typing replaces it.
void SelectAllText(QLineEdit &textBox);

} // namespace tollmark
