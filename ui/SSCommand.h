// SSCommand: the 3-D push button with a drawn bevel width, usable in control arrays.
#pragma once

#include <QAbstractButton>

namespace tollmark {

// Bevel width 0 draws the button flat, larger widths raise it further. A button that belongs to a
// control array carries its index; every click is reported with that index (-1 outside arrays).
class SSCommand : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SSCommand(QWidget *parent = nullptr, int index = -1);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
    int bevelWidth() const { return m_bevelWidth; }
    // 0 to 10, as the control allows; other values are cut to that range.
    void setBevelWidth(int width);
    int index() const { return m_index; }

    QSize sizeHint() const override;

signals:
    void indexClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_bevelWidth = 2;
    int m_index;
};

} // namespace tollmark
