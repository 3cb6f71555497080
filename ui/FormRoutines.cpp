// FormRoutines: CenterForm and SelectAllText applied to Qt windows and text boxes.
#include "ui/FormRoutines.h"

#include "common/FormPlacement.h"
#include "platform/Screen.h"
#include "ui/ClassicLook.h"
#include "ui/Form.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace tollmark {

// Place windows and select text by working out plain numbers first and applying them to the Qt
// object last. Both window routines use the outer size in twips and end in moveTwips, after
// clamping the long long result so that the cast to int cannot overflow.
void CenterForm(Form &form, Screen &screen)
{
    const TwipsPoint p = centeredFormPosition(screen.WidthTwips(), screen.HeightTwips(),
                                              form.widthTwips(), form.heightTwips());
    constexpr long long lo = std::numeric_limits<int>::min() / 2;
    constexpr long long hi = std::numeric_limits<int>::max() / 2;
    form.moveTwips(static_cast<int>(std::clamp(p.left, lo, hi)),
                   static_cast<int>(std::clamp(p.top, lo, hi)));
}

void MoveOntoScreen(Form &form, long long left, long long top)
{
    const Twips t = screenTwips();
    std::vector<TwipsRect> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        // The available geometry leaves out task bars and docks, so the window is not put beneath
        // them. All sides go to twips, the unit of the window's own measures.
        const QRect g = screen->availableGeometry();
        screens.push_back({t.fromPixels(g.x()), t.fromPixels(g.y()), t.fromPixels(g.width()),
                           t.fromPixels(g.height())});
    }
    const TwipsPoint p = keptOnScreen({left, top, form.widthTwips(), form.heightTwips()}, screens);
    // Without a screen the place stays as asked; keep it within what a window position holds.
    constexpr long long lo = std::numeric_limits<int>::min() / 32;
    constexpr long long hi = std::numeric_limits<int>::max() / 32;
    form.moveTwips(static_cast<int>(std::clamp(p.left, lo, hi)),
                   static_cast<int>(std::clamp(p.top, lo, hi)));
}

void SelectAllText(QLineEdit &textBox)
{
    // The length counts UTF-16 units, the same units setSelection uses, so a character outside the
    // basic plane counts as two in both.
    const TextSelection s =
        clampedSelection(static_cast<int>(textBox.text().size()), SelectAllStart, SelectAllLength);
    textBox.setSelection(s.start, s.length);
}

} // namespace tollmark
