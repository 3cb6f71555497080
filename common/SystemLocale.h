// SystemLocale: taking the user's locale from the environment, first thing in every program.
#pragma once

namespace tollmark {

// Takes the locale the environment names (LC_ALL, LC_*, LANG) for the whole process and fixes the
// system's currency format from it. A C program starts in the "C" locale, and the currency format
// is read once and kept for the run, so every program that shows money calls this at the very
// start of main(), before anything is formatted; otherwise the whole run would show US amounts.
// A locale the environment names but the machine lacks is skipped category by category, leaving
// that category at "C". The numeric category is set back to "C" for the C library's number
// conversions (Qt, once started, takes the environment's again); numbers in files never depend on
// it, since amounts are read and written by Currency with a decimal point whatever the locale.
void takeSystemLocale();

} // namespace tollmark
