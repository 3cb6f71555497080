// ShownLog: the log book the log window's name leads to.
#include "logbook/ShownLog.h"

namespace tollmark {

LogBook ShownLog::book(const Context &context) const
{
    return LogBook(context.programs.ProgramDirectory(),
                   LogFile.empty() ? std::string(CurrentLogName) : LogFile);
}

} // namespace tollmark
