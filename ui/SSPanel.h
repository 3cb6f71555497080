// SSPanel: the 3-D panel with a caption and an optional fill gauge.
#pragma once

#include <QWidget>
#include <cstdint>

namespace tollmark {

// A panel with an outer and an inner bevel around its caption. With a flood type set it is a
// gauge: the fill percentage (whole numbers 0 to 100) is drawn as a bar and, when asked, as a
// figure. The caption is centred and wrapped at word boundaries when it is wider than the panel.
class SSPanel : public QWidget
{
    Q_OBJECT
public:
    enum Bevel
    {
        BevelNone = 0,
        BevelInset = 1,
        BevelRaised = 2
    };
    enum FloodType
    {
        FloodNone = 0,
        FloodLeftToRight = 1,
        FloodRightToLeft = 2,
        FloodTopToBottom = 3,
        FloodBottomToTop = 4
    };

    explicit SSPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    int bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(int bevel);
    int bevelInner() const { return m_bevelInner; }
    void setBevelInner(int bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

    void setBackColor(std::uint32_t vbColour);
    void setForeColor(std::uint32_t vbColour);

    int floodType() const { return m_floodType; }
    void setFloodType(int type);
    void setFloodColor(std::uint32_t vbColour);
    bool floodShowPercent() const { return m_floodShowPercent; }
    void setFloodShowPercent(bool show);
    int floodPercent() const { return m_floodPercent; }
    // Accepts whole numbers 0 to 100 and answers true. Any other value is refused: the answer is
    // false and the gauge keeps the value it had.
    bool setFloodPercent(long long percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    int m_bevelOuter = BevelRaised;
    int m_bevelInner = BevelNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 3;
    int m_floodType = FloodNone;
    QColor m_floodColor;
    bool m_floodShowPercent = true;
    int m_floodPercent = 0;
};

} // namespace tollmark
