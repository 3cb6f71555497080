// SystemLocale: taking the user's locale from the environment, first thing in every program.
#pragma once

namespace tollmark {

// Takes the locale the environment names (LC_ALL, LC_*, LANG) for the whole process and fixes the
// system's currency format from it. A C program starts in the "C" locale, and the currency format
// is read once and kept for the run, so every program that shows money calls this at the very
// start of main(), before anything is formatted; otherwise the whole run would show US amounts.
// A locale the environment names but the machine lacks is skipped category by category, leaving
// that category at "C". Numbers in files (the settings' amounts) keep the decimal point: the
// numeric category stays "C".
void takeSystemLocale();

} // namespace tollmark
