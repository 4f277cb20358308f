<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UpdateCheck</name>
    <message numerus="yes">
        <source>A check interval of %1 seconds is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</source>
        <translation>
            <numerusform>A check interval of %1 second is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</numerusform>
            <numerusform>A check interval of %1 seconds is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message numerus="yes">
        <source>it says it is valid until %1, more than %n day(s) after it was signed</source>
        <translation>
            <numerusform>it says it is valid until %1, more than %n day after it was signed</numerusform>
            <numerusform>it says it is valid until %1, more than %n days after it was signed</numerusform>
        </translation>
    </message>
</context>
</TS>
