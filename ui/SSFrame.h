// SSFrame: the 3-D group frame with its caption.
#pragma once

#include <QWidget>

namespace tollmark {

// An engraved (inset) or embossed rectangle around its child controls, with the caption drawn
// into the top line at the left. Children are placed in the frame's own coordinates.
class SSFrame : public QWidget
{
    Q_OBJECT
public:
    enum ShadowStyle
    {
        Inset = 0,
        Raised = 1
    };

    explicit SSFrame(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int shadowStyle() const { return m_shadowStyle; }
    void setShadowStyle(int style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    int m_shadowStyle = Inset;
};

} // namespace tollmark
