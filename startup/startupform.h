// startupform: the start-up window, which doubles as the About box.
#pragma once

#include "ui/Form.h"

class QPushButton;

namespace tollmark {

// White, with a fixed dialog frame; with its empty design caption it has no title bar. The
// welcome text is drawn by the onPaint hook; Command1 ("OK") is hidden except in the About box.
// The window measures 4665 x 3795 twips with its caption-less frame; a caption (the About box)
// adds a title bar and keeps the client area, so the OK button stays whole.
class startupform : public Form
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 4665;
    static constexpr int DesignHeight = 3795;

    explicit startupform(QWidget *parent = nullptr);

    QPushButton *Command1;
};

} // namespace tollmark
