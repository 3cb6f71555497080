// Twips: conversion between twips and pixels.
#include "common/Twips.h"

#include <cmath>

namespace tollmark {

// Zero, negative or NaN falls back to 96. m_perPixel divides by the corrected member, so
// m_dotsPerInch must stay declared first.
Twips::Twips(double dotsPerInch)
    : m_dotsPerInch(dotsPerInch > 0.0 ? dotsPerInch : 96.0), m_perPixel(PerInch / m_dotsPerInch)
{
}

int Twips::toPixels(int twips) const
{
    // At 15 twips per pixel, 22 twips give 1 and 23 give 2.
    return static_cast<int>(std::lround(twips / m_perPixel));
}

int Twips::fromPixels(int pixels) const
{
    return static_cast<int>(std::lround(pixels * m_perPixel));
}

} // namespace tollmark
