// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Must not compile: settings/ and platform/ see Qt Core only.
#include "settings/settings.h"

#include <QWidget>

int main()
{
    return 0;
}
