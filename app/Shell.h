#pragma once

#include <QQmlApplicationEngine>

// Creates the one application shell and hands it to Qt Quick as the root of the view tree.
// The shell speaks American English whatever the system's locale.
void startShell(QQmlApplicationEngine &engine);
