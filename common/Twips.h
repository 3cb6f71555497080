// Twips: window measures in 1/1440 inch and their conversion to screen pixels at a given DPI.
#pragma once

namespace tollmark {

// Positions and sizes of every window and control are kept in twips; the screen draws in pixels.
// At the usual 96 logical dots per inch one pixel is 15 twips. Each measure is converted on its
// own and rounded to the nearest whole pixel (halves away from zero), as the classic toolkit does.
class Twips
{
public:
    static constexpr int PerInch = 1440;

    explicit Twips(double dotsPerInch = 96.0);

    double perPixel() const { return m_perPixel; }
    double dotsPerInch() const { return m_dotsPerInch; }
    int toPixels(int twips) const;
    int fromPixels(int pixels) const;

private:
    double m_dotsPerInch;
    double m_perPixel;
};

} // namespace tollmark
