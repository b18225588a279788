#pragma once

class QWidget;

// What the Feature page of the settings dialog starts, each over `parent`.

// The connection test window, until the player closes it after the test.
void RunConnectionTest(QWidget* parent);
// The environment report window, until the report is there or the player
// closes it.
void RunEnvironmentReport(QWidget* parent);
// The desktop's network and proxy settings; a warning (text 651) when no
// settings program could be started.
void OpenInternetProperties(QWidget* parent);
