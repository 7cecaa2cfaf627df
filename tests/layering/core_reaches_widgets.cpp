// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Must not compile: the core (base/, platform/, settings/, the check arithmetic) sees Qt Core
// and Qt D-Bus only. GUI_HEADER is one Qt Gui or Qt Widgets header, named by the build in one
// of the two forms of include, <QWidget> or <QtWidgets/QWidget>.
#include "monitor/monitor_state.h"
#include "settings/settings.h"

#include GUI_HEADER

int main()
{
    return 0;
}
