/*
 * Sets a flag that copies share; only the first cancel emits the signal.
 */
#include "CancelToken.h"

CancelToken::CancelToken()
    : m_state(std::make_shared<CancelState>())
{
}

void CancelToken::cancel() const
{
    if (!m_state->cancelled.exchange(true))
        emit m_state->cancelledNow();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}
