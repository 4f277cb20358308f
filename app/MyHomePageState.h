#pragma once

#include <cstdint>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The counter page's state: how many times the button was pressed in this run.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The count in decimal digits, without grouping and whatever the locale. Formatted here,
    // because QML numbers are doubles and lose exactness above 2^53.
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterValueChanged)

public:
    explicit MyHomePageState(QObject *parent = nullptr);
    MyHomePageState(std::int64_t initialCount, QObject *parent);

    std::int64_t counterValue() const { return _counterValue; }
    QString counterText() const;

    // Raises the count by one. At the largest 64-bit count it stays there rather than overflow.
    Q_INVOKABLE void _incrementCounter();

signals:
    void counterValueChanged();

private:
    std::int64_t _counterValue = 0;
};
