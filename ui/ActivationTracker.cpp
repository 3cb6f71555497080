// ActivationTracker: the record of the window that was active last.
#include "ui/ActivationTracker.h"

#include "ui/Form.h"

namespace tollmark {

Form *ActivationTracker::lastActive() const
{
    return m_lastActive;
}

bool ActivationTracker::activated(Form &form, Form *&previous)
{
    previous = m_lastActive;
    if (previous == &form)
        return false;
    m_lastActive = &form;
    return true;
}

void ActivationTracker::forget(const Form &form)
{
    if (m_lastActive == &form)
        m_lastActive = nullptr;
}

} // namespace tollmark
