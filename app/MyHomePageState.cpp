/*
 * Counts up in 64 bits and hands QML the total as decimal text.
 */
#include "MyHomePageState.h"

#include <limits>

MyHomePageState::MyHomePageState(QObject *parent)
    : QObject(parent)
{
}

MyHomePageState::MyHomePageState(std::int64_t initialCount, QObject *parent)
    : QObject(parent)
    , _counterValue(initialCount)
{
}

QString MyHomePageState::counterText() const
{
    return QString::number(_counterValue);
}

void MyHomePageState::_incrementCounter()
{
    // Returns before the signal as well: a count at its limit has not changed, so bindings need no
    // re-read.
    if (_counterValue == std::numeric_limits<std::int64_t>::max())
        return;
    ++_counterValue;
    emit counterValueChanged();
}
